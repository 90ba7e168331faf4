#pragma once
// Names for the rows of a TEST_P table: a row's descriptive name with each run
// of characters that a test name cannot hold made one underscore ("line feed,
// CR" -> "line_feed_CR"), so that a row runs alone by its name
// (--gtest_filter=*/line_feed_CR).

#include <gtest/gtest.h>

#include <cctype>
#include <string>

inline std::string RowName(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0)
            out.push_back(c);
        else if (!out.empty() && out.back() != '_')
            out.push_back('_');
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out;
}

// The name generator of a table whose rows have a `name` field.
struct ByRowName
{
    template <typename Row> std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return RowName(info.param.name);
    }
};
