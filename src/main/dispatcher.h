#pragma once
// The program's command dispatcher: matches a call's name against the program's commands,
// reads the arguments, runs the body and answers the call exactly once. Names it does not
// know are left unanswered (returns false) so the framework can reject them.
#include "framework/app.h"

namespace pinnacove::program {

bool DispatchCommand(const framework::AppHandle& app, framework::InvokeRequest& request,
                     framework::Responder& responder);

}  // namespace pinnacove::program
