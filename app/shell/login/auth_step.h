#pragma once

namespace app {

// The steps of the login page, in their order. `brand` behaves as `profile` everywhere.
enum class AuthStep { login, register_, recovery, resetPassword, checkEmail, profile, brand };

} // namespace app
