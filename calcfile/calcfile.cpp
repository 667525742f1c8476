#include "calcfile/calcfile.h"
