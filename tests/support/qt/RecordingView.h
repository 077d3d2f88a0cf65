#pragma once
#include "device/PanelView.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The panel's face in tests: answers the dialogs from what the test set up and records what
// the panel showed. Message boxes and the transfer box never block; a test that wants to see
// what happens while one is open hands in what the box's nested loop does.
class RecordingView : public IPanelView
{
public:
    struct Message
    {
        std::string text;
        MessageIcon icon;
    };

    std::optional<PortChoice> ChoosePortAndId(const std::string& presetPort) override
    {
        presets.push_back(presetPort);
        return portChoice;
    }
    void WaitWhileBusy() override
    {
        ++transferWaits;
        if (whileBusy) whileBusy();
    }
    void ShowMessage(const std::string& text, MessageIcon icon) override
    {
        messages.push_back({text, icon});
        if (whileMessage) whileMessage(text);
    }
    std::optional<std::string> ChooseFile(const FileRequest& request) override
    {
        fileRequests.push_back(request);
        if (files.empty()) return std::nullopt;
        std::optional<std::string> file = files.front();
        files.pop_front();
        return file;
    }
    void RefreshStrips() override { ++stripRefreshes; }
    void RefreshChannel(bool input, int channel) override
    {
        channelRefreshes.emplace_back(input, channel);
    }
    void ShowTitle(const std::string& title) override { titles.push_back(title); }
    void ShowLevels(const std::array<int, 12>& values) override { levels.push_back(values); }
    void RedrawGraph() override { ++redraws; }
    void ShowConnection(ConnectionLook look) override { looks.push_back(look); }
    void EnableInputs(bool enabled) override { inputsEnabled.push_back(enabled); }
    void CloseEditors(CloseOrder order) override { editorCloses.push_back(order); }
    void CloseInputGainEditor() override { ++inputGainCloses; }
    bool Ask(const std::string& question) override
    {
        questions.push_back(question);
        return answer;
    }
    void WorkingSetReplaced(WorkingSetSource source) override { replacements.push_back(source); }

    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const Message& message : messages)
            texts.push_back(message.text);
        return texts;
    }

    // What the dialogs answer.
    std::optional<PortChoice> portChoice;
    std::deque<std::optional<std::string>> files;
    // What runs inside the transfer box and inside a message box.
    std::function<void()> whileBusy;
    std::function<void(const std::string&)> whileMessage;
    bool answer = true; // to every question

    // What the panel did.
    std::vector<std::string> presets;
    std::vector<FileRequest> fileRequests;
    std::vector<Message> messages;
    std::vector<std::string> titles;
    std::vector<std::array<int, 12>> levels;
    std::vector<ConnectionLook> looks;
    std::vector<bool> inputsEnabled;
    std::vector<CloseOrder> editorCloses;
    std::vector<std::pair<bool, int>> channelRefreshes;
    std::vector<std::string> questions;
    std::vector<WorkingSetSource> replacements;
    int transferWaits = 0;
    int stripRefreshes = 0;
    int redraws = 0;
    int inputGainCloses = 0;
};
