// Compiled only by the layering test, which expects it to fail: the grid
// module does not depend on comm, so comm's headers are not on its path.
#include "core/comm/CommJob.h"
#include "core/grid/LimitItem.h"
