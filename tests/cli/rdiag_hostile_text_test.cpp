// What the service says reaches the technician's terminal only as text: rdiag escapes control
// characters, C1 controls, bidirectional controls and invalid UTF-8 in every field it prints.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/rdiag_runner.h"
#include "tests/support/zt_standin_process.h"

namespace {

using rdiag_test::RunRdiag;

// No byte that starts a terminal sequence (ESC, the C1 CSI/OSC as UTF-8 or alone) and no RLO.
void ExpectInert(const std::string& shown, const std::string& what)
{
    EXPECT_EQ(shown.find('\x1B'), std::string::npos) << what << ": " << shown;
    EXPECT_EQ(shown.find('\x07'), std::string::npos) << what << ": " << shown;
    EXPECT_EQ(shown.find("\xC2\x9B"), std::string::npos) << what << ": " << shown;
    EXPECT_EQ(shown.find("\xE2\x80\xAE"), std::string::npos) << what << ": " << shown;
    EXPECT_EQ(shown.find('\xFF'), std::string::npos) << what << ": " << shown;
}

TEST(RdiagHostileText, ServiceFieldsAreEscaped)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(R"({"node": {"address": "\u001b]0;owned\u0007", "online": true},
                                 "networks": [{"id": "1122334455667788", "joined": true,
                                               "name": "\u001b[2J\u009b31m\u202eevil"}]})"));
    const std::string prefix = "--home " + standin.Home() + " --port " + std::to_string(standin.Port()) + " ";

    struct Case
    {
        const char* args;
        const char* shownAs;
    };
    const Case cases[] = {
        {.args = "status", .shownAs = "address \\x1B]0;owned\\x07 online true"},
        {.args = "networks", .shownAs = "\\x1B[2J\\u009B31m\\u202Eevil"},
        {.args = "status-of 1122334455667788", .shownAs = "\\x1B[2J\\u009B31m\\u202Eevil"},
    };
    for (const Case& c : cases) {
        const auto result = RunRdiag(prefix + c.args);
        EXPECT_EQ(result.exitStatus, 0) << c.args << ": " << result.err;
        EXPECT_NE(result.out.find(c.shownAs), std::string::npos) << c.args << ": " << result.out;
        ExpectInert(result.out + result.err, c.args);
    }

    // With -j the controls are \u escapes of the JSON strings: inert on a terminal, and the same
    // text to a JSON reader.
    const Case jsonCases[] = {
        {.args = "-j status", .shownAs = R"("address":"\u001b]0;owned\u0007")"},
        {.args = "-j networks", .shownAs = R"("name":"\u001b[2J\u009b31m\u202eevil")"},
        {.args = "-j status-of 1122334455667788", .shownAs = R"("name":"\u001b[2J\u009b31m\u202eevil")"},
    };
    for (const Case& c : jsonCases) {
        const auto result = RunRdiag(prefix + c.args);
        EXPECT_EQ(result.exitStatus, 0) << c.args << ": " << result.err;
        EXPECT_NE(result.out.find(c.shownAs), std::string::npos) << c.args << ": " << result.out;
        ExpectInert(result.out + result.err, c.args);
        const nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << c.args << ": " << result.out;
        const nlohmann::json& record = document.is_array() ? document.at(0) : document;
        const std::string field
            = record.contains("name") ? record["name"].get<std::string>() : record["address"].get<std::string>();
        EXPECT_TRUE(field
                        == "\x1b[2J\u009b31m\u202e"
                           "evil"
                    || field == "\x1b]0;owned\x07")
            << c.args;
    }
}

} // namespace
