#include <gtest/gtest.h>

#include "classlib/client/api.h"

// The class library's public names are exported: its headers build alone.
TEST(ClassLibrary, HeadersBuild) { SUCCEED(); }
