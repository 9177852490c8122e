/*
 * Fixed prompts for the configuration wizard's network profile pages, each a constexpr string_view
 * over a literal, so it can be used at compile time and needs no construction at run time.
 */
#pragma once

#include <string_view>

// The words of the configuration wizard's network profile pages.
namespace mivo::pages::texts {

inline constexpr std::string_view kWizardActiveProfilePrompt =
    "Select the network profile to be active.";
// Two numbered steps held in one string, separated by '\n'.
inline constexpr std::string_view kWizardDhcpPrompt =
    "1. Check the box to enable DHCP, or clear it to use a static IP address.\n"
    "2. Choose where the address of the TFTP server comes from.";
inline constexpr std::string_view kWizardIpAddressPrompt = "1. Enter the IP address.";
inline constexpr std::string_view kWizardGatewayPrompt =
    "1. Enter the IP address for the default gateway.";
inline constexpr std::string_view kWizardSsidPrompt =
    "Enter the Service Set Identifier (SSID) to gain WLAN access.";
inline constexpr std::string_view kWizardTransmitPowerPrompt =
    "1. Select the transmit power level.";
inline constexpr std::string_view kWizardWpaKeyPrompt =
    "Select the WPA type and enter the password.";
inline constexpr std::string_view kWizardAuthenticationPrompt =
    "Select the authentication type used in the WLAN.";
// The two trailing spaces belong to the text, so any comparison or concatenation keeps them.
inline constexpr std::string_view kWizardWepKeysPrompt =
    "Enter the Wired Equivalent Privacy (WEP) keys if required to gain WLAN access.  ";
inline constexpr std::string_view kWizardProfileNamesPrompt = "Network Profile Name:";
// The profile the pages after the first edit.
inline constexpr std::string_view kWizardProfileNumber = "Profile %d";

}  // namespace mivo::pages::texts
