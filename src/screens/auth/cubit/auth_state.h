#pragma once
// The states of signing in and out. Plain records without equality: every
// emission reaches the listeners, also when it repeats the one before.
#include <QString>
#include <variant>

struct AuthInitial {};
struct LoggedOutState {};
// Password sign-in and the SMS code request share these three.
struct LoginLoadingState {};
struct LoginSentState {};
struct LoginErrorState {
  QString message;
};
struct CodeLoadingState {};
struct CodeSentState {};
struct CodeErrorState {
  QString message;
};
struct GoogleLoadingState {};
struct GoogleSentState {};
struct GoogleErrorState {
  QString message;
};
struct ForgotPasswordLoadingState {};
struct ForgotPasswordSuccessState {};
struct ForgotPasswordErrorState {
  QString message;
};

using AuthState = std::variant<AuthInitial, LoggedOutState, LoginLoadingState, LoginSentState, LoginErrorState,
                               CodeLoadingState, CodeSentState, CodeErrorState, GoogleLoadingState, GoogleSentState,
                               GoogleErrorState, ForgotPasswordLoadingState, ForgotPasswordSuccessState,
                               ForgotPasswordErrorState>;

template <typename S>
[[nodiscard]] bool holds(const AuthState &state) {
  return std::holds_alternative<S>(state);
}
