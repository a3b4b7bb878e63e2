#include "pellio/http.h"
