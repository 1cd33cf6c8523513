#include "office/basic_module_text.h"

#include <gtest/gtest.h>
