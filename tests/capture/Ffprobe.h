#pragma once

// ffprobe's view of a movie now lives with the helpers every test executable shares.
#include "support/MediaProbe.h"
