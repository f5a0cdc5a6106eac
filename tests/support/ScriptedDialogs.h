#pragma once
// Test doubles for the questions to the user and the progress display: installed while the object
// lives, they answer from a script and record what was asked or shown.
#include <deque>
#include <string>
#include <vector>

#include "platform/Splash.h"
#include "platform/UserDialogs.h"

namespace testsupport {

class ScriptedDialogs : public platform::IUserDialogs {
 public:
  ScriptedDialogs() { platform::SetUserDialogs(this); }
  ~ScriptedDialogs() override { platform::SetUserDialogs(nullptr); }

  // Answers given in order; when they run out, questions get mrCancel and inputs are cancelled.
  std::deque<platform::TModalResult> Answers;
  std::deque<std::string> Inputs;
  std::vector<std::string> Asked;           // every message text and input caption, in order
  std::vector<std::string> AskedDefaultNo;  // the questions whose default answer is No

  platform::TModalResult MessageDlg(const std::string& AText, platform::TMsgDlgType,
                                    platform::TMsgDlgButtons AButtons) override {
    Asked.push_back(AText);
    if (AButtons & platform::mbDefaultNo) AskedDefaultNo.push_back(AText);
    if (Answers.empty()) return platform::TModalResult::mrCancel;
    const platform::TModalResult answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  bool InputQuery(const std::string& ACaption, const std::string&, std::string& AValue) override {
    Asked.push_back(ACaption);
    if (Inputs.empty()) return false;
    AValue = Inputs.front();
    Inputs.pop_front();
    return true;
  }
};

class RecordingSplash : public platform::ISplashView {
 public:
  RecordingSplash() { platform::SetSplashView(this); }
  ~RecordingSplash() override { platform::SetSplashView(nullptr); }

  std::vector<std::string> Texts;  // the message at every refresh
  void Refresh(const platform::TSplashState& AState) override { Texts.push_back(AState.Text()); }
};

}  // namespace testsupport
