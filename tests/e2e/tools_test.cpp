// Tool start, features pictures and web pages, driven like a person.
#include "Driver.h"

#include <gtest/gtest.h>
