#include "engine/automation.h"

#include <gtest/gtest.h>

namespace pictavo::automation {
namespace {

TEST(Variant, ConvertsAsAutomationDoes) {
    EXPECT_EQ(Variant(true).toInt(), -1);
    EXPECT_EQ(Variant("12").toInt(), 12);
    EXPECT_EQ(Variant(std::int64_t{7}).toText(), "7");
    EXPECT_EQ(Variant().toText(), "");
    EXPECT_THROW(Variant("12a").toInt(), AutomationError);
    EXPECT_THROW(Variant().toObject(), AutomationError);
    auto ref = std::make_shared<std::string>("in");
    Variant byRef(ref);
    *ref = "out";
    EXPECT_EQ(byRef.toText(), "out");
}

TEST(Registry, UnknownProgIdFails) {
    ServerRegistry registry;
    EXPECT_THROW(registry.find("PowerPoint.Application"), AutomationError);
    EXPECT_TRUE(sameMember("Presentations", "presentations"));
    EXPECT_FALSE(sameMember("Open", "Opened"));
}

}  // namespace
}  // namespace pictavo::automation
