// Reading a document from a file, the same on every platform: the file is read whole (refused
// unread when it is not a regular file or too large) and then parsed as bytes.
#include <string>

#include "platform/regular_file.h"
#include "toolkit/core/xml_element.h"

namespace toolkit {

bool ReadXmlFile(const std::wstring& path, XmlElement& root, std::wstring& error)
{
    std::string bytes;
    switch (ReadRegularFile(path, kMaxXmlFileBytes, bytes)) {
    case FileReadStatus::kRead:
        return ReadXmlBytes(bytes.data(), bytes.size(), root, error);
    case FileReadStatus::kMissing:
        error = L"the file does not exist";
        return false;
    case FileReadStatus::kNotRegular:
        error = L"the file is not a regular file";
        return false;
    case FileReadStatus::kTooLarge:
        error = L"the file is larger than 16 MiB";
        return false;
    case FileReadStatus::kFailed:
        break;
    }
    error = L"the file cannot be read";
    return false;
}

} // namespace toolkit
