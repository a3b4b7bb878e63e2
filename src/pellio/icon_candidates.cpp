#include "pellio/icon_candidates.h"
