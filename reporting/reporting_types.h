#pragma once
// The reporting module's content types: "SarvoSettings" and "KorvelAdsSetting".

namespace Plendix::Sarvo {

void RegisterReportingTypes();

}  // namespace Plendix::Sarvo
