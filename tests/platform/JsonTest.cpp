#include "platform/json/Json.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

TEST(Json, RectangleAndUuidRoundTripInTheirForms) {
    const Rect r{1.5, 2, 30, 40.25};
    auto j = encodeJson(r);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->dump(), "[[1.5,2.0],[30.0,40.25]]");
    auto back = decodeJson<Rect>(*j);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);

    auto u = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(u);
    EXPECT_EQ(encodeJson(*u)->get<std::string>(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(*decodeJson<Uuid>(Json("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")), *u);
}

TEST(Json, NonFiniteNumbersRefuseToEncode) {
    auto nan = encodeJson(Point{std::numeric_limits<double>::quiet_NaN(), 0});
    ASSERT_FALSE(nan);
    EXPECT_EQ(nan.error().kind, JsonError::Kind::nonFinite);
    EXPECT_FALSE(encodeJson(std::numeric_limits<double>::infinity()));
}
