#include "callproc/Prompts.h"

#include "core/CallSteps.h"
#include "core/GlobalEnv.h"

#include <algorithm>

namespace {

QString Cardinal(int n) { return QString::asprintf("No_a%02d.wav", n); }

bool IsKorean(PromptLanguage language) { return language == PromptLanguage::Korean; }

StepPrompt Files(QStringList files, int digits = 0, int ticks = 0, int nextStep = 0)
{
    return {PromptSource::Files, std::move(files), digits, ticks, nextStep};
}

StepPrompt From(PromptSource source, int digits = 0, int ticks = 0)
{
    return {source, {}, digits, ticks, 0};
}

}   // namespace

PromptLanguage PromptLanguageFor(int nLanguage)
{
    switch (nLanguage) {
    case 9: return PromptLanguage::English;
    case 22: return PromptLanguage::Portuguese;
    default: return PromptLanguage::Korean;
    }
}

StepPrompt PromptForStep(int step)
{
    switch (step) {
    case STEP_STAMPMAIL_ANSWERED: return From(PromptSource::QueuedMessage);
    case STEP_STAMPMAIL_MENU: return Files({"Voice_101.wav"}, 1, 3);
    case STEP_STAMPMAIL_CONFIRMED: return Files({"Voice_102.wav"});
    case STEP_STAMPMAIL_REPLY_PROMPT: return Files({"Voice_103.wav"});
    case STEP_STAMPMAIL_PROMPT_2107: return Files({"Voice_104.wav"}, 1, 3);
    case STEP_STAMPMAIL_REPLY_STORED: return Files({"Voice_105.wav"});
    case STEP_STAMPMAIL_PROMPT_2109: return Files({"Voice_106.wav"});
    case STEP_STAMPMAIL_REPLY_PLAYED: return From(PromptSource::RecordedReply);
    case STEP_NOTIFY_ANSWERED: return Files({"Voice_28.wav"}, 1, 5);
    case STEP_GREETING: return From(PromptSource::Greeting, 1, 3);
    case STEP_BEEP: return Files({kBeepPrompt});
    case STEP_GREETING_MENU: return Files({"Voice_01.wav"}, 1, 3);
    case STEP_VOICE_MESSAGE_PROMPT: return Files({"Voice_02.wav"}, 1, 3);
    case STEP_VOICE_MESSAGE_DONE: return Files({"Voice_03.wav"});
    case STEP_NUMBER_PROMPT: return Files({"Voice_04.wav", kBeepPrompt}, 15, 15, STEP_NUMBER_BEEP);
    case STEP_PASSWORD_PROMPT: return Files({"Voice_06.wav"}, 1, 3);
    case STEP_LISTEN_START: return Files({"Voice_07.wav"});
    case STEP_PASSWORD_CHANGE: return Files({"Voice_08.wav"});
    case STEP_CLOSING: return Files({"Voice_10.wav"});
    case STEP_NO_MESSAGES: return Files({"Voice_14.wav"});
    case STEP_NEW_PASSWORD_PROMPT: return Files({"Voice_16.wav"}, 1, 3);
    case STEP_REPEAT_PASSWORD_PROMPT: return Files({"Voice_17.wav"}, 1, 3);
    case STEP_PASSWORD_CHANGED: return Files({"Voice_18.wav"});
    case STEP_MESSAGE_MENU: return Files({"Voice_23.wav"}, 1, 3, STEP_MESSAGE_MENU);
    case STEP_MAIN_MENU: return Files({"Voice_25.wav"}, 1, 5);
    case STEP_WRONG_PASSWORD: return Files({"Voice_27.wav"}, 1, 3, STEP_PASSWORD_PROMPT);
    case STEP_ALARM_MESSAGE: return From(PromptSource::AlarmWave);
    default: return {};
    }
}

QString TakeGreetingFile(CGlobalEnv& env)
{
    QString own;
    // The local text starts empty, so the swap both takes the greeting and clears it. The next
    // call falls through to the numbered choice unless a new greeting has been set.
    env.m_line.strCallerGreeting.update([&](QString& greeting) { own.swap(greeting); });
    if (!own.isEmpty())
        return own;
    // The profile may hold any number; an index past the five greetings must not read beyond them.
    int choice = env.m_ars.nGreetingFile.load();
    if (choice < 0 || choice >= 5)
        choice = 0;
    return env.m_ars.strGreetingFile[choice].get();
}

QString ToTwelveHour(const QString& hour)
{
    // toInt gives 0 for text that is not a number, so such an hour also becomes "12".
    int h = hour.toInt();
    if (h == 0 || h == 12)
        h = 12;
    else if (h >= 13 && h <= 23)
        h -= 12;
    return QString::asprintf("%02d", h);
}

QStringList DigitPrompts(const QString& text)
{
    QStringList files;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            files << QStringLiteral("No_c0%1.wav").arg(c);
    return files;
}

QStringList MessageCountPrompts(int count, PromptLanguage language)
{
    QStringList files;
    if (IsKorean(language)) {
        if (count <= 9) {
            files << Cardinal(count);
        } else if (count % 10 == 0) {
            // Korean adds No_a00.wav after a round number: 30 gives No_a30 and No_a00, while 34
            // gives No_a30 and No_a04.
            files << Cardinal(count) << Cardinal(0);
        } else {
            files << QString::asprintf("No_a%d0.wav", count / 10) << Cardinal(count % 10);
        }
        files << "Voice_11.wav";
        return files;
    }
    // Up to 20, and for round tens, one file is enough; 21 is split into No_a20 and No_a01.
    if (count <= 20 || count % 10 == 0)
        files << Cardinal(count);
    else
        files << QString::asprintf("No_a%d0.wav", count / 10)
              << QString::asprintf("No_a0%d.wav", count % 10);
    // Only a count of exactly 1 takes Voice_11.wav; 0 takes Voice_12.wav like the larger counts.
    files << (count == 1 ? "Voice_11.wav" : "Voice_12.wav");
    return files;
}

int ListenableMessageCount(int count, PromptLanguage language)
{
    // MessageOrdinalPrompts does not check its index. Indexes kept below this result end at 30, or
    // 19 in Korean, and so at No_j31.wav or No_l20.wav.
    return std::min(count, IsKorean(language) ? 20 : 31);
}

QStringList MessageOrdinalPrompts(int index, PromptLanguage language)
{
    const char* family = IsKorean(language) ? "No_l%02d.wav" : "No_j%02d.wav";
    return {QString::asprintf(family, index + 1), "Voice_24.wav"};
}

QStringList ReceivedTimePrompts(const QString& startDate, const QString& startTime,
                                PromptLanguage language)
{
    // The stored texts are compared as they are, two characters each (code-unit order, which is
    // byte order for these digit texts).
    const QString month = startDate.mid(4, 2);
    const QString day = startDate.mid(6, 2);
    const QString hour = startTime.mid(0, 2);
    const QString minute = startTime.mid(2, 2);

    QStringList files{"No_i" + month + ".wav", "No_j" + day + ".wav"};
    if (IsKorean(language)) {
        files << "No_g" + hour + ".wav"
              << "No_k" + minute + ".wav"
              << "Voice_13.wav";
        return files;
    }
    files << "No_a" + ToTwelveHour(hour) + ".wav";
    if (minute <= u"20" || minute == u"30" || minute == u"40" || minute == u"50")
        files << "No_a" + minute + ".wav";
    else
        files << "No_a" + minute.left(1) + "0.wav"
              << "No_a0" + minute.mid(1, 1) + ".wav";
    files << ((hour >= u"00" && hour <= u"11") ? "am.wav" : "pm.wav");
    return files;
}
