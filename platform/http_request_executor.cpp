#include "platform/http_request_executor.h"

const char* HttpMethodName(HttpMethod method)
{
    switch (method) {
    case HttpMethod::kGet:
        return "GET";
    case HttpMethod::kPost:
        return "POST";
    case HttpMethod::kDelete:
        return "DELETE";
    }
    return "GET";
}
