// The desktop Java side in a test process: one JVM (with -Xcheck:jni) running
// the desktop JavaTools, which loads the very libqevgame.so the test links and
// is handed to the bridge as the app does. The app's host, installed with it,
// then reaches it for the assets, message boxes, the browser and the network
// state; the core's own files are written natively.
//
// Main thread only, apart from what the bridge itself does on workers.
#pragma once

#include <string>
#include <vector>

namespace update_testing {

// Starts the VM on the first call; aborts the process when it cannot.
void startDesktopJava();
// What the JVM itself reported (checked-JNI warnings end up here).
std::string desktopJavaMessages();

// A system property of the Java side, e.g. "qev.assets", "qev.wifi", "qev.netstate".
void setJavaProperty(const std::string& key, const std::string& value);
void clearJavaProperty(const std::string& key);

// Answers written as for qev.answers ("yes,no,ok"); an exhausted list presses
// the first button.
void queueAnswers(const std::string& answers);
// Drops unused answers, undelivered buttons and the record of boxes and pages.
void forgetShown();
// Presses the buttons answered since the last call, as the loop thread does.
void deliverAnswers();

struct ShownBox {
    std::string buttons;  // "OK", "OK/Cancel", "Retry/Cancel" or "Yes/No"
    std::string title;
    std::string text;
};
std::vector<ShownBox> shownBoxes();
std::vector<std::string> openedUrls();

// While alive, the director's frames deliver the Java side's answers.
class JavaAnswersEachFrame {
public:
    JavaAnswersEachFrame();
    ~JavaAnswersEachFrame();
    JavaAnswersEachFrame(const JavaAnswersEachFrame&) = delete;
    JavaAnswersEachFrame& operator=(const JavaAnswersEachFrame&) = delete;
};

}  // namespace update_testing
