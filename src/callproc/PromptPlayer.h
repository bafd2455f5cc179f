#pragma once
#include <QString>
#include <QStringList>

// The call thread's player as the prompt sequences use it. In the program the audio engine's
// wave object stands behind it; tests use a recording fake. Called on the call thread only.
class IPromptPlayer {
public:
    virtual ~IPromptPlayer() = default;
    // Stops the current playback; its end notice is not delivered.
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // Frees the blocks and switches to queue mode (WAVE_MODE_LOAD): each Queue appends one file.
    virtual void BeginQueue() = 0;
    // Appends one file; false when it cannot be opened, and it is then not queued.
    virtual bool Queue(const QString& path) = 0;
    // Plays the whole queue on the telephone's wave-out device with one end-of-play notice;
    // false when the queue is empty or the device cannot start (the call then ends).
    virtual bool Play() = 0;
    // After the end notice: frees the blocks and goes back to stream mode (WAVE_MODE_STREAM).
    virtual void EndQueue() = 0;
};

// Appends prompt-folder files to a player's queue.
class CPromptQueue {
public:
    CPromptQueue(IPromptPlayer& player, QString promptFolder);

    QString PromptPath(const QString& name) const;
    // Each name from the prompt folder, in order; returns how many were queued.
    int QueuePrompts(const QStringList& names);
    // The digit prompts of the text; true when at least one was queued.
    bool QueueDigitPrompts(const QString& text);
    // A call-back number: its digits, else temp.wav (empty number, or no digit could be queued).
    void QueueNumberOrTemp(const QString& number);
    // A message file by full path, else temp.wav when it cannot be opened.
    void QueueFileOrTemp(const QString& path);

private:
    IPromptPlayer& m_player;
    QString m_folder;
};
