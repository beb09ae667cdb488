#pragma once

// The channels the native plug-ins answer. The app names the same channels.
namespace plugins::channels {
inline constexpr char kAudioPlayer[] = "plattera/audio_player";
inline constexpr char kCharsetConverter[] = "plattera/charset_converter";
inline constexpr char kConnectivity[] = "plattera/connectivity";
inline constexpr char kConnectivityStatus[] = "plattera/connectivity_status";
inline constexpr char kFileSelector[] = "plattera/file_selector";
inline constexpr char kFirebaseCore[] = "plattera/firebase_core";
inline constexpr char kSecureStorage[] = "plattera/secure_storage";
inline constexpr char kTextToSpeech[] = "plattera/text_to_speech";
inline constexpr char kPermissionHandler[] = "plattera/permission_handler";
inline constexpr char kBluetoothThermalPrinter[] = "plattera/bluetooth_thermal_printer";
inline constexpr char kShare[] = "plattera/share";
inline constexpr char kUrlLauncher[] = "plattera/url_launcher";
// Channels no plug-in of this host answers: calls to them fail with MissingPluginException.
inline constexpr char kFirebaseMessaging[] = "plattera/firebase_messaging";
inline constexpr char kGoogleSignIn[] = "plattera/google_sign_in";
inline constexpr char kDeepLinks[] = "kelvaro/deep_links";
inline constexpr char kNfcWriter[] = "plattera/nfc_writer";
inline constexpr char kBluetoothPrinter[] = "plattera/bluetooth_printer";
} // namespace plugins::channels
