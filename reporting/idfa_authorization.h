#pragma once
// The iOS tracking-permission request: the build symbol that switches it on, the folder of
// the native plug-in used then, and the text of the system's prompt. A desktop build asks
// for no permission; the names are kept for the iOS build and for the debug screen, which
// shows the status by these names.

#include <array>
#include <string_view>

#include "engine/core/enum_names.h"

namespace Plendix::Sarvo::Internal::IdfaAuthorization {

struct IdfaAuthorizationConstants {
    static constexpr std::string_view AppTrackingTransparencySymbol = "VS_ATT";
    static constexpr std::string_view WithAttFolder =
        "Assets/Plendix/Sarvo/Internal/idfaAuthorization/NativeWrapper/Plugins/iOS/WithATT";
    static constexpr std::string_view UserTrackingUsageDescription =
        "Your data may be used by our team and our partners for personalized advertising and "
        "analytics purposes.";
};

class NativeWrapper {};

enum class IdfaAuthorizationStatus {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3
};

}  // namespace Plendix::Sarvo::Internal::IdfaAuthorization

template <>
struct engine::EnumNames<Plendix::Sarvo::Internal::IdfaAuthorization::IdfaAuthorizationStatus> {
    static constexpr std::array<std::string_view, 4> names{"NotDetermined", "Restricted", "Denied",
                                                           "Authorized"};
};
