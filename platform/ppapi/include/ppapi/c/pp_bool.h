#include "ppapi/c/pp_types.h"
