#pragma once
// The whole content of a file, as bytes: what the tests read back from files the program or a
// stand-in wrote. Header only, so that suites built for either platform can use it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace rd_test {

// Empty when the file is missing or cannot be read.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace rd_test
