/*
 * Puts the prompt folder in front of names and appends the files to the player's queue, with
 * temp.wav as the fallback; the caller must do BeginQueue and Play itself.
 */
#include "callproc/PromptPlayer.h"

#include "callproc/Prompts.h"

CPromptQueue::CPromptQueue(IPromptPlayer& player, QString promptFolder)
    : m_player(player), m_folder(std::move(promptFolder))
{
}

QString CPromptQueue::PromptPath(const QString& name) const { return m_folder + '/' + name; }

int CPromptQueue::QueuePrompts(const QStringList& names)
{
    int queued = 0;
    for (const QString& name : names)
        if (m_player.Queue(PromptPath(name)))
            ++queued;
    return queued;
}

bool CPromptQueue::QueueDigitPrompts(const QString& text) { return QueuePrompts(DigitPrompts(text)) > 0; }

void CPromptQueue::QueueNumberOrTemp(const QString& number)
{
    // A text such as "-" holds no digits, so it queues nothing and ends in temp.wav like an empty
    // number.
    if (number.isEmpty() || !QueueDigitPrompts(number))
        m_player.Queue(PromptPath(kTempPrompt));
}

void CPromptQueue::QueueFileOrTemp(const QString& path)
{
    if (!m_player.Queue(path))
        m_player.Queue(PromptPath(kTempPrompt));
}
