#include <gtest/gtest.h>
#include "metadata/metadata_stream_reader.h"
TEST(Smoke, Builds) { SUCCEED(); }
