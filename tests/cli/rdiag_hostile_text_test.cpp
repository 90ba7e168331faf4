// What the service says reaches the technician's terminal only as text: rdiag escapes control
// characters, C1 controls, bidirectional controls and invalid UTF-8 in every field it prints.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/rdiag_runner.h"
#include "tests/support/row_name.h"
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

struct ShownCase
{
    const char* name;
    const char* args;
    const char* shownAs;
};

// A stand-in whose node address and network name carry terminal controls.
class RdiagHostileText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standin_.Start(R"({"node": {"address": "\u001b]0;owned\u0007", "online": true},
                                 "networks": [{"id": "1122334455667788", "joined": true,
                                               "name": "\u001b[2J\u009b31m\u202eevil"}]})"));
    }
    rdiag_test::RdiagResult Run(const char* args)
    {
        return RunRdiag("--home " + standin_.Home() + " --port " + std::to_string(standin_.Port()) + " " + args);
    }

    ZtStandinProcess standin_;
};

class RdiagHostileTextShown : public RdiagHostileText, public ::testing::WithParamInterface<ShownCase>
{
};

TEST_P(RdiagHostileTextShown, ServiceFieldsAreEscaped)
{
    const ShownCase& c = GetParam();
    const auto result = Run(c.args);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find(c.shownAs), std::string::npos) << result.out;
    ExpectInert(result.out + result.err, c.args);
}

INSTANTIATE_TEST_SUITE_P(Rdiag, RdiagHostileTextShown,
                         ::testing::Values(ShownCase {"status", "status", "address \\x1B]0;owned\\x07 online true"},
                                           ShownCase {"networks", "networks", "\\x1B[2J\\u009B31m\\u202Eevil"},
                                           ShownCase {"status_of", "status-of 1122334455667788",
                                                      "\\x1B[2J\\u009B31m\\u202Eevil"}),
                         ByRowName());

// With -j the controls are \u escapes of the JSON strings: inert on a terminal, and the same
// text to a JSON reader.
class RdiagHostileTextJson : public RdiagHostileText, public ::testing::WithParamInterface<ShownCase>
{
};

TEST_P(RdiagHostileTextJson, ServiceFieldsAreEscapedJson)
{
    const ShownCase& c = GetParam();
    const auto result = Run(c.args);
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

INSTANTIATE_TEST_SUITE_P(Rdiag, RdiagHostileTextJson,
                         ::testing::Values(ShownCase {"status", "-j status", R"("address":"\u001b]0;owned\u0007")"},
                                           ShownCase {"networks", "-j networks",
                                                      R"("name":"\u001b[2J\u009b31m\u202eevil")"},
                                           ShownCase {"status_of", "-j status-of 1122334455667788",
                                                      R"("name":"\u001b[2J\u009b31m\u202eevil")"}),
                         ByRowName());

} // namespace
