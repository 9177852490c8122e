#pragma once

#include <array>
#include <string_view>

// The words of the User Profile tab and of the wizard's user profile pages that the code
// shows; the fixed labels of their forms are in the forms.
namespace mivo::pages::texts {

// The modes by index, as the tab's buttons and the wizard's list name them.
inline constexpr std::array<std::string_view, 4> kUserProfileModes = {"Normal", "Silent", "Meeting",
                                                                      "Outdoors"};

}  // namespace mivo::pages::texts
