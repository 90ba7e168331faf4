#pragma once
// The stand-in's request record, as both platforms' ZtStandinProcess read it.

#include <cstring>
#include <string>

// One line of the stand-in's request record:
//   REQUEST <METHOD> <TARGET> token=<ok|wrong|empty|absent> ctype=<content type or -> result=<R> body=<body or ->
// R is the status answered, or "close", "not-http", "hang" for the faults without an answer.
struct ZtStandinRequest
{
    std::string method;
    std::string target;
    std::string token;
    std::string contentType;
    std::string result;
    std::string body;
};

inline ZtStandinRequest ParseZtStandinRequest(const std::string& line)
{
    ZtStandinRequest r;
    // REQUEST METHOD TARGET token=.. ctype=.. result=.. body=<rest>
    size_t pos = std::strlen("REQUEST ");
    auto nextWord = [&]() {
        size_t end = line.find(' ', pos);
        if (end == std::string::npos)
            end = line.size();
        std::string word = line.substr(pos, end - pos);
        pos = end < line.size() ? end + 1 : end;
        return word;
    };
    auto value = [](const std::string& word, const char* key) {
        size_t n = std::strlen(key);
        return word.compare(0, n, key) == 0 ? word.substr(n) : std::string();
    };
    r.method = nextWord();
    r.target = nextWord();
    r.token = value(nextWord(), "token=");
    r.contentType = value(nextWord(), "ctype=");
    r.result = value(nextWord(), "result=");
    r.body = value(line.substr(pos), "body=");
    if (r.contentType == "-")
        r.contentType.clear();
    if (r.body == "-")
        r.body.clear();
    return r;
}
