// The skin: outline, background and button faces, driven like a person.
#include "Driver.h"

#include <gtest/gtest.h>
