#include "office_test_support.h"
#include "gtest/gtest.h"
TEST(Lifecycle, Placeholder) {}
