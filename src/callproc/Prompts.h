#pragma once
#include <QString>
#include <QStringList>

class CGlobalEnv;

// What the call thread says on the line, as file names in the prompt folder. Everything here is
// pure: the call thread queues the names on its player (PromptPlayer.h).

// The prompt family a Language setting speaks: 9 English, 22 Brazilian Portuguese, any other
// value Korean.
enum class PromptLanguage { Korean,
                            English,
                            Portuguese };
PromptLanguage PromptLanguageFor(int nLanguage);

// Where the prompt of a PlayMent step comes from.
enum class PromptSource {
    None,            // the step has no prompt
    Files,           // `files`, in the prompt folder
    QueuedMessage,   // the queued message's attachment (step 2101)
    RecordedReply,   // m_strVoiceFile in the voice-mail folder (step 2110)
    Greeting,        // TakeGreetingFile (step 3000)
    AlarmWave,       // strWaveFile of the alarm entry nAlarmIndex (step 3039)
};

struct StepPrompt {
    PromptSource source = PromptSource::None;
    QStringList files;    // PromptSource::Files: queued in this order
    int waitDigits = 0;   // touch-tone wait armed with the prompt; 0 arms none
    int waitTicks = 0;
    int nextStep = 0;   // the step PlayMent sets; 0 leaves the step as it is
};

StepPrompt PromptForStep(int step);

// The greeting of step 3000: the caller's own greeting once (it is emptied as it is taken), else
// the answering machine's chosen greeting. A choice outside the five greetings takes the first.
QString TakeGreetingFile(CGlobalEnv& env);

// "00".."23" to the "%02d" hour of the 12-hour clock: 0 and 12 give "12", 13-23 lose 12.
QString ToTwelveHour(const QString& hour);

// "No_c0<d>.wav" for every '0'-'9' of the text, in order; other characters are skipped.
QStringList DigitPrompts(const QString& text);

// The spoken number of waiting messages (not limited), with its closing word.
QStringList MessageCountPrompts(int count, PromptLanguage language);
// How many of `count` waiting messages can be listened to: the ordinal prompts go to 31 in
// English and Portuguese and to 20 in Korean.
int ListenableMessageCount(int count, PromptLanguage language);
// "the n-th message" for the listening position `index` (0 is the first).
QStringList MessageOrdinalPrompts(int index, PromptLanguage language);
// When a message arrived: `startDate` "YYYYMMDD", `startTime` "HHMMSS".
QStringList ReceivedTimePrompts(const QString& startDate, const QString& startTime,
                                PromptLanguage language);

// Prompt-folder names used by the listening sequence.
inline constexpr const char* kTempPrompt = "temp.wav";   // a message with nothing to play
inline constexpr const char* kNoNextPrompt = "Nonext.wav";
inline constexpr const char* kBeepPrompt = "beep.wav";
