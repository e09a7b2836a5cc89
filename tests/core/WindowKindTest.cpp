/*
 * Checks that window names and the kind numbers 0 to 5 translate into each other, and that a
 * number outside that range acts as kind 0 in its name, caption and colour.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "plot/WindowKind.h"

namespace {

TEST(WindowKind, NamesAndShortFormsReadBackAsTheirKinds)
{
    // The match is exact: a trailing space, or a space in place of the hyphen, gives no kind at
    // all rather than the rectangle.
    const std::pair<const char*, std::optional<int>> rows[] = {
        {"rectangle", 0}, {"none", 0}, {"rect", 0}, {"hanning", 1}, {"hann", 1}, {"hamming", 2},
        {"blackman", 3}, {"blackman-harris", 4}, {"blackmanharris", 4}, {"bartlett", 5},
        {"triangle", std::nullopt}, {"", std::nullopt}, {"blackman harris", std::nullopt}, {"hanning ", std::nullopt},
    };
    for (const auto& [name, kind] : rows)
        EXPECT_EQ(WindowKind::FromName(name), kind) << '"' << name << '"';
    // What sonalyx-cli writes for a kind, it reads as that kind again.
    for (int kind = 0; kind < WindowKind::kCount; ++kind)
        EXPECT_EQ(WindowKind::FromName(WindowKind::Name(kind)), kind);
}

TEST(WindowKind, EveryOtherValueIsTheRectangleEverywhere)
{
    // -1 and 6 sit right beside the valid range 0 to 5.
    for (int value : {-1, 6, 1000, INT_MIN}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(WindowKind::Normal(value), 0);
        EXPECT_STREQ(WindowKind::Name(value), "rectangle");
        EXPECT_STREQ(WindowKind::Caption(value), "窓関数なし(Rectangle窓)");
        EXPECT_EQ(WindowKind::TraceColor(value), WindowKind::TraceColor(0));
    }
}

} // namespace
