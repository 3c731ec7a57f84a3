#include "lib/managers/live_kaaba_manager_android.h"
