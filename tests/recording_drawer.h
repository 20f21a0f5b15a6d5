/*
 * Stands in for a Drawer in tests by turning agent erases and draws, disc paints, clears,
 * refreshes and presentations into text entries in calls, in the order they happen, so a test can
 * check the sequence without a screen. Presentations also log the iteration count, sleeps log
 * their delay, and the pen width and evolved text keep only their latest value.
 */
#pragma once

// A drawer that draws nothing and remembers what it was asked to do.

#include <string>
#include <vector>

#include "core/drawer.h"

namespace swarm::testing {

struct RecordingDrawer : Drawer {
    std::vector<std::string> calls;  // "erase 3", "draw 3", "disc ...", "present", ...
    std::vector<int> presentedAt;    // IterationCount at each presentation
    std::vector<int> sleeps;
    std::string evolvedText;
    int pendingWidth = 0;
    bool recordAgents = true;

    void EraseAgent(World& w, Agent& a) override {
        // The number is the agent's index found by pointer difference, so it is meaningful only
        // when a is an element of w.Agents.
        if (recordAgents) calls.push_back("erase " + std::to_string(&a - w.Agents.data()));
    }
    void DrawAgent(World& w, Agent& a) override {
        if (recordAgents) calls.push_back("draw " + std::to_string(&a - w.Agents.data()));
    }
    void PaintDisc(TColor c, int x1, int y1, int x2, int y2) override {
        calls.push_back("disc " + std::to_string(c) + " " + std::to_string(x1) + " " + std::to_string(y1) + " " +
                        std::to_string(x2) + " " + std::to_string(y2));
    }
    // Stored rather than appended, so width changes never show in calls.
    void SetPenWidth(int width) override { pendingWidth = width; }
    void ClearBackBuffer(const World&) override { calls.push_back("clear"); }
    void RefreshForm() override { calls.push_back("refresh"); }
    void RefreshDisplay() override { calls.push_back("refresh display"); }
    // Records nothing, so raising obstacles leaves no entry in calls.
    void RaiseObstacles() override {}
    void PresentPicture(const World&) override { calls.push_back("picture"); }
    void PresentStep(const World& w) override {
        calls.push_back("present");
        presentedAt.push_back(w.IterationCount);
    }
    void ShowEvolvedText(const std::string& text) override { evolvedText = text; }
    void Sleep(int ms) override { sleeps.push_back(ms); }
};

}  // namespace swarm::testing
