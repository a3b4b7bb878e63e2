#include "pellio/updater.h"
