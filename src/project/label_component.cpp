#include "project/label_component.h"
