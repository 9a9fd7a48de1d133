#include "inversion/view_inputs.h"

ChartViewInputs ChartInputs;
