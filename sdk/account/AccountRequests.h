#pragma once
// The catalogue of the account requests (one class per server operation).
#include "sdk/account/BindRequests.h"
#include "sdk/account/LoginRequests.h"
#include "sdk/account/SessionRequests.h"
