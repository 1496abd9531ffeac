/*
 * Builds typed messages for the bus: a record's static Send fills a fresh record and moves it into
 * Publish of its base, which hands it on. Each record names itself as the template argument of
 * that base, so the base finds the right ID and keeps one stored value for the type. Handlers run
 * inside Send, before it returns. Records without payload act as plain signals, and those with a
 * callBack field let a listener answer the sender. The extern lines at the end leave the base's
 * code to the matching .cpp.
 */
#pragma once
// The debug console's message records: one value record per bus id, each
// with its constant ID, its payload fields, the static DocData (a copy of
// the last record of its type sent; it survives MessageManager::Dispose) and
// the static Send, which stores the payload in DocData and then publishes a
// copy under ID. DocData and Send: any thread (DocData under its own lock).
// "1_8" and "1_22" are not used. DebugConsoleStart keeps the layout of a
// FpsCustomBtn record.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "perf/MessageManager.h"

namespace Quorvel::Perf {

// R is the deriving record itself. It must be default constructible, copyable and movable, and
// must have an ID. The virtual destructor it inherits makes it polymorphic, which the dynamic_cast
// in MakeHandler depends on.
template <class R>
struct MessageRecord : IAbsMessageDoc {
    // A copy of the last record of this type that was sent.
    static R DocData();

protected:
    // Stores the record as DocData, then publishes a copy of it.
    static void Publish(R record);
};

// Serves as a scope for the records and one UI callback, with no instance data. A new record needs
// an ID of its own, a Send, an extern line below and an instantiation in the .cpp.
struct Message_DebugConsole {
    // Set by the debug console: invoked when its view opens (main thread).
    static void SetInitUICallBack(std::function<void()> callBack);
    // Returns a copy, so a later SetInitUICallBack does not change the one in hand. It is empty
    // until one is set, and calling an empty std::function throws, so test it first.
    static std::function<void()> InitUICallBack();

    // The two jank counters hold 0 to 65535; a wider argument is reduced modulo 65536, so 65537
    // arrives as 1.
    struct FpsData : MessageRecord<FpsData> {
        static constexpr const char* ID = "1_1";
        std::int32_t frameIndex = 0;
        float fps = 0;
        float avgFps = 0;
        std::uint16_t timeJankCount = 0;
        std::uint16_t timeBigJankCount = 0;
        std::int32_t timeLagCount = 0;
        bool isError = false;
        // Several arguments convert silently into each other, so a swapped pair still compiles;
        // keep to the order of the fields.
        static void Send(std::int32_t frameIndex_, float fps_, float avgFps_,
                         std::uint16_t timeJankCount_, std::uint16_t timeBigJankCount_,
                         std::int32_t timeLagCount_, bool isError_) {
            FpsData r;
            r.frameIndex = frameIndex_;
            r.fps = fps_;
            r.avgFps = avgFps_;
            r.timeJankCount = timeJankCount_;
            r.timeBigJankCount = timeBigJankCount_;
            r.timeLagCount = timeLagCount_;
            r.isError = isError_;
            Publish(std::move(r));
        }
    };

    // The text is moved into the store and copied once there for the handlers. The store keeps it
    // until another SelfLog replaces it.
    struct SelfLog : MessageRecord<SelfLog> {
        static constexpr const char* ID = "1_2";
        std::string info;
        static void Send(std::string info_) {
            SelfLog r;
            r.info = std::move(info_);
            Publish(std::move(r));
        }
    };

    // A false from DocData means either that false was sent or that nothing was sent yet.
    struct SelfInfoEnabled : MessageRecord<SelfInfoEnabled> {
        static constexpr const char* ID = "1_3";
        bool isEnabled = false;
        static void Send(bool isEnabled_) {
            SelfInfoEnabled r;
            r.isEnabled = isEnabled_;
            Publish(std::move(r));
        }
    };

    // Having no payload, its DocData cannot show whether it was ever sent; only a listener on the
    // id learns of it.
    struct SaveReport : MessageRecord<SaveReport> {
        static constexpr const char* ID = "1_4";
        static void Send() {
            SaveReport r;
            Publish(std::move(r));
        }
    };

    // PerfAnalyzer listens to this while it runs: its handler calls PerfAnalyzerAgent::Dispose on
    // the sender's thread, within Send.
    struct ClosePerfanalyzer : MessageRecord<ClosePerfanalyzer> {
        static constexpr const char* ID = "1_5";
        static void Send() {
            ClosePerfanalyzer r;
            Publish(std::move(r));
        }
    };

    struct KeyEventData : MessageRecord<KeyEventData> {
        static constexpr const char* ID = "1_6";
        std::string state;
        std::string title;
        std::string info;
        // Three strings in a row: the compiler cannot catch a mixed-up order of state, title and
        // info.
        static void Send(std::string state_, std::string title_, std::string info_) {
            KeyEventData r;
            r.state = std::move(state_);
            r.title = std::move(title_);
            r.info = std::move(info_);
            Publish(std::move(r));
        }
    };

    struct HeapAllocData : MessageRecord<HeapAllocData> {
        static constexpr const char* ID = "1_7";
        // A float holds whole numbers exactly only up to 16777216; 16777217 would arrive as
        // 16777216.
        float heapAlloc = 0;
        static void Send(float heapAlloc_) {
            HeapAllocData r;
            r.heapAlloc = heapAlloc_;
            Publish(std::move(r));
        }
    };

    // The record adds nothing up: the sender supplies the all... totals too, and must keep them
    // within the 32-bit limit of 2147483647.
    struct NetworkData : MessageRecord<NetworkData> {
        static constexpr const char* ID = "1_9";
        std::int32_t inByte = 0;
        std::int32_t outByte = 0;
        std::int32_t allInByte = 0;
        std::int32_t allOutByte = 0;
        std::int32_t ping = 0;
        std::int32_t physicsPing = 0;
        std::int32_t avgPing = 0;
        std::int32_t avgPhysicsPing = 0;
        // Eight arguments of one type, so only their order tells them apart: the four byte figures
        // first, then the four ping figures.
        static void Send(std::int32_t inByte_, std::int32_t outByte_, std::int32_t allInByte_,
                         std::int32_t allOutByte_, std::int32_t ping_, std::int32_t physicsPing_,
                         std::int32_t avgPing_, std::int32_t avgPhysicsPing_) {
            NetworkData r;
            r.inByte = inByte_;
            r.outByte = outByte_;
            r.allInByte = allInByte_;
            r.allOutByte = allOutByte_;
            r.ping = ping_;
            r.physicsPing = physicsPing_;
            r.avgPing = avgPing_;
            r.avgPhysicsPing = avgPhysicsPing_;
            Publish(std::move(r));
        }
    };

    // Carries a single state text; SaveReportStateList carries a list. Each has its own stored
    // value, so sending one leaves the other's DocData as it was.
    struct SaveReportState : MessageRecord<SaveReportState> {
        static constexpr const char* ID = "1_10";
        std::string state;
        static void Send(std::string state_) {
            SaveReportState r;
            r.state = std::move(state_);
            Publish(std::move(r));
        }
    };

    // The stored copy keeps callBack, and whatever it captured, alive until the next FpsCustomBtn
    // is sent, even past MessageManager::Dispose. Capture weak references where an object's
    // lifetime matters.
    struct FpsCustomBtn : MessageRecord<FpsCustomBtn> {
        static constexpr const char* ID = "1_11";
        std::string name;
        std::function<void(std::int32_t)> callBack;
        // An empty callBack is passed on as it is, so a listener has to test it before the call.
        static void Send(std::string name_, std::function<void(std::int32_t)> callBack_) {
            FpsCustomBtn r;
            r.name = std::move(name_);
            r.callBack = std::move(callBack_);
            Publish(std::move(r));
        }
    };

    // A type of its own despite the equal fields: a handler made for FpsCustomBtn gets null from
    // its dynamic_cast and skips this record.
    struct DebugConsoleStart : MessageRecord<DebugConsoleStart> {
        static constexpr const char* ID = "1_12";
        std::string name;
        std::function<void(std::int32_t)> callBack;
        static void Send(std::string name_, std::function<void(std::int32_t)> callBack_) {
            DebugConsoleStart r;
            r.name = std::move(name_);
            r.callBack = std::move(callBack_);
            Publish(std::move(r));
        }
    };

    // The default btnId is 0, so a DocData read before any Send looks like a record for button 0
    // with no name.
    struct ChangeFpsCustomBtnName : MessageRecord<ChangeFpsCustomBtnName> {
        static constexpr const char* ID = "1_13";
        std::int32_t btnId = 0;
        std::string name;
        static void Send(std::int32_t btnId_, std::string name_) {
            ChangeFpsCustomBtnName r;
            r.btnId = btnId_;
            r.name = std::move(name_);
            Publish(std::move(r));
        }
    };

    struct DebugErrorLog : MessageRecord<DebugErrorLog> {
        static constexpr const char* ID = "1_14";
        std::int32_t value = 0;
        static void Send(std::int32_t value_) {
            DebugErrorLog r;
            r.value = value_;
            Publish(std::move(r));
        }
    };

    // Each Send replaces the whole record, so DocData shows one sign and one direction at a time.
    // To follow them all, listen on the id.
    struct NetworkProtoData : MessageRecord<NetworkProtoData> {
        static constexpr const char* ID = "1_15";
        bool isIn = false;
        std::string sign;
        std::uint16_t count = 0;
        std::int32_t maxByteCount = 0;
        std::int32_t totalByteCount = 0;
        // count is limited to 65535 and wraps like the counters in FpsData, while the byte figures
        // are signed 32-bit.
        static void Send(bool isIn_, std::string sign_, std::uint16_t count_,
                         std::int32_t maxByteCount_, std::int32_t totalByteCount_) {
            NetworkProtoData r;
            r.isIn = isIn_;
            r.sign = std::move(sign_);
            r.count = count_;
            r.maxByteCount = maxByteCount_;
            r.totalByteCount = totalByteCount_;
            Publish(std::move(r));
        }
    };

    // A question to the listeners: one that has the answer calls callBack with a string. With no
    // listener on the id the call never comes, so the sender must cope without it.
    struct CheckSaveUID : MessageRecord<CheckSaveUID> {
        static constexpr const char* ID = "1_16";
        std::function<void(const std::string&)> callBack;
        static void Send(std::function<void(const std::string&)> callBack_) {
            CheckSaveUID r;
            r.callBack = std::move(callBack_);
            Publish(std::move(r));
        }
    };

    // Tags are not collected: a new Send overwrites the stored one.
    struct SetTag : MessageRecord<SetTag> {
        static constexpr const char* ID = "1_17";
        std::string tag;
        static void Send(std::string tag_) {
            SetTag r;
            r.tag = std::move(tag_);
            Publish(std::move(r));
        }
    };

    // No range check is made, so a listener gets the number just as the sender gave it.
    struct GCData : MessageRecord<GCData> {
        static constexpr const char* ID = "1_18";
        std::int32_t gcCount = 0;
        static void Send(std::int32_t gcCount_) {
            GCData r;
            r.gcCount = gcCount_;
            Publish(std::move(r));
        }
    };

    // Only a signal: the clearing is up to the listeners, and with none on the id nothing is
    // cleared.
    struct ClearReport : MessageRecord<ClearReport> {
        static constexpr const char* ID = "1_19";
        static void Send() {
            ClearReport r;
            Publish(std::move(r));
        }
    };

    // Answered through callBack, as in CheckSaveUID. A handler that calls it at once does so on
    // the sender's thread before Send returns. Several listeners may each call it, so the sender
    // should accept more than one answer.
    struct GetProtoVersion : MessageRecord<GetProtoVersion> {
        static constexpr const char* ID = "1_20";
        std::function<void(const std::string&)> callBack;
        static void Send(std::function<void(const std::string&)> callBack_) {
            GetProtoVersion r;
            r.callBack = std::move(callBack_);
            Publish(std::move(r));
        }
    };

    // Not the same as ClosePerfanalyzer: the core's ListenBus registers a handler for that id but
    // none for this one.
    struct ClosePerfanalyzerUI : MessageRecord<ClosePerfanalyzerUI> {
        static constexpr const char* ID = "1_21";
        static void Send() {
            ClosePerfanalyzerUI r;
            Publish(std::move(r));
        }
    };

    struct StartPerfDog : MessageRecord<StartPerfDog> {
        // The ids have gaps, so treat them as names and do not derive one from a record's
        // position.
        static constexpr const char* ID = "1_23";
        static void Send() {
            StartPerfDog r;
            Publish(std::move(r));
        }
    };

    struct OpenPerfanalyzerUI : MessageRecord<OpenPerfanalyzerUI> {
        static constexpr const char* ID = "1_24";
        static void Send() {
            OpenPerfanalyzerUI r;
            Publish(std::move(r));
        }
    };

    // isSuccess starts as false, so DocData reads like a failure until a success is sent.
    struct UpReportState : MessageRecord<UpReportState> {
        static constexpr const char* ID = "1_25";
        bool isSuccess = false;
        static void Send(bool isSuccess_) {
            UpReportState r;
            r.isSuccess = isSuccess_;
            Publish(std::move(r));
        }
    };

    // PerfAnalyzer answers with 1 when its stored level is exactly 1, otherwise with 0. Its
    // handler is there only while it runs, so set a default before asking.
    struct GetProfilerLevel : MessageRecord<GetProfilerLevel> {
        static constexpr const char* ID = "1_26";
        std::function<void(std::int32_t)> callBack;
        static void Send(std::function<void(std::int32_t)> callBack_) {
            GetProfilerLevel r;
            r.callBack = std::move(callBack_);
            Publish(std::move(r));
        }
    };

    // PerfAnalyzer's handler turns a nonzero level into 1: 5 is stored as 1, and 0 stays 0. It
    // then sends ProfilerLevelChange from within this Send.
    struct SetProfilerLevel : MessageRecord<SetProfilerLevel> {
        static constexpr const char* ID = "1_27";
        std::int32_t level = 0;
        static void Send(std::int32_t level_) {
            SetProfilerLevel r;
            r.level = level_;
            Publish(std::move(r));
        }
    };

    // Carries no count; FpsData has the fields for that.
    struct FpsJank : MessageRecord<FpsJank> {
        static constexpr const char* ID = "1_28";
        static void Send() {
            FpsJank r;
            Publish(std::move(r));
        }
    };

    struct FpsBigJank : MessageRecord<FpsBigJank> {
        static constexpr const char* ID = "1_29";
        static void Send() {
            FpsBigJank r;
            Publish(std::move(r));
        }
    };

    // Unlike FpsJank and FpsBigJank this one carries a value, so a listener needs the record and
    // not just the call.
    struct FpsStutter : MessageRecord<FpsStutter> {
        static constexpr const char* ID = "1_30";
        float stutterTime = 0;
        static void Send(float stutterTime_) {
            FpsStutter r;
            r.stutterTime = stutterTime_;
            Publish(std::move(r));
        }
    };

    // OnSetProfilerLevel sends it after storing the level, so a handler that asks ProfilerLevel
    // sees the new one. From there the value is 0 or 1.
    struct ProfilerLevelChange : MessageRecord<ProfilerLevelChange> {
        static constexpr const char* ID = "1_31";
        std::int32_t level = 0;
        static void Send(std::int32_t level_) {
            ProfilerLevelChange r;
            r.level = level_;
            Publish(std::move(r));
        }
    };

    // OnSetPlayerId sends it only while the analyzer runs. An id set earlier causes no message and
    // is read through PerfAnalyzer::PlayerId.
    struct SetPlayerId : MessageRecord<SetPlayerId> {
        static constexpr const char* ID = "1_32";
        std::string playerId;
        static void Send(std::string playerId_) {
            SetPlayerId r;
            r.playerId = std::move(playerId_);
            Publish(std::move(r));
        }
    };

    // The new list replaces the stored one as a whole; nothing is appended. It is moved in and
    // then copied once for the handlers, so a long list costs a full copy with each Send.
    struct SaveReportStateList : MessageRecord<SaveReportStateList> {
        static constexpr const char* ID = "1_33";
        std::vector<std::string> states;
        static void Send(std::vector<std::string> states_) {
            SaveReportStateList r;
            r.states = std::move(states_);
            Publish(std::move(r));
        }
    };

    // Handlers run one after another within Send, so a slow one holds up the sender.
    struct ShotScene : MessageRecord<ShotScene> {
        static constexpr const char* ID = "1_34";
        static void Send() {
            ShotScene r;
            Publish(std::move(r));
        }
    };
};

// These lines keep other files from instantiating the base. The stores have internal linkage in
// the .cpp, so its instantiations are what gives the program one store for each type.
extern template struct MessageRecord<Message_DebugConsole::FpsData>;
extern template struct MessageRecord<Message_DebugConsole::SelfLog>;
extern template struct MessageRecord<Message_DebugConsole::SelfInfoEnabled>;
extern template struct MessageRecord<Message_DebugConsole::SaveReport>;
extern template struct MessageRecord<Message_DebugConsole::ClosePerfanalyzer>;
extern template struct MessageRecord<Message_DebugConsole::KeyEventData>;
extern template struct MessageRecord<Message_DebugConsole::HeapAllocData>;
extern template struct MessageRecord<Message_DebugConsole::NetworkData>;
extern template struct MessageRecord<Message_DebugConsole::SaveReportState>;
extern template struct MessageRecord<Message_DebugConsole::FpsCustomBtn>;
extern template struct MessageRecord<Message_DebugConsole::DebugConsoleStart>;
extern template struct MessageRecord<Message_DebugConsole::ChangeFpsCustomBtnName>;
extern template struct MessageRecord<Message_DebugConsole::DebugErrorLog>;
extern template struct MessageRecord<Message_DebugConsole::NetworkProtoData>;
extern template struct MessageRecord<Message_DebugConsole::CheckSaveUID>;
extern template struct MessageRecord<Message_DebugConsole::SetTag>;
extern template struct MessageRecord<Message_DebugConsole::GCData>;
extern template struct MessageRecord<Message_DebugConsole::ClearReport>;
extern template struct MessageRecord<Message_DebugConsole::GetProtoVersion>;
extern template struct MessageRecord<Message_DebugConsole::ClosePerfanalyzerUI>;
extern template struct MessageRecord<Message_DebugConsole::StartPerfDog>;
extern template struct MessageRecord<Message_DebugConsole::OpenPerfanalyzerUI>;
extern template struct MessageRecord<Message_DebugConsole::UpReportState>;
extern template struct MessageRecord<Message_DebugConsole::GetProfilerLevel>;
extern template struct MessageRecord<Message_DebugConsole::SetProfilerLevel>;
extern template struct MessageRecord<Message_DebugConsole::FpsJank>;
extern template struct MessageRecord<Message_DebugConsole::FpsBigJank>;
extern template struct MessageRecord<Message_DebugConsole::FpsStutter>;
extern template struct MessageRecord<Message_DebugConsole::ProfilerLevelChange>;
extern template struct MessageRecord<Message_DebugConsole::SetPlayerId>;
extern template struct MessageRecord<Message_DebugConsole::SaveReportStateList>;
extern template struct MessageRecord<Message_DebugConsole::ShotScene>;

}  // namespace Quorvel::Perf
