#pragma once
// Makes one location record per start of the main screen, stores it (it
// survives a kill of the process) and starts an upload. The position goes
// into a record only with location permission granted and a fix taken in
// this run; otherwise lat and lng stay null. The stored records are bounded
// in count and age.
#include "lib/platform/location_platform.h"
#include "lib/models/position.h"
#include "lib/models/user_information_model.h"
#include "runtime/task.h"

#include <QObject>
#include <functional>

namespace zenvoro {

class UserInformationManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRecords = 50;
    static constexpr int kMaxAgeDays = 30;

    // What the record needs of the location manager, read when it is built.
    struct LocationState {
        Position position;
        LocationPermission permission = LocationPermission::unableToDetermine;
        bool isFetching = false;
        bool fixFromThisRun = false;
    };
    using LocationSource = std::function<LocationState()>;

    static UserInformationManager& instance();
    static void resetForTests();

    // Builds and stores the record, then starts the upload without waiting.
    Task<void> saveUserInformation(LocationSource location);
    // The record as saveUserInformation builds it.
    Task<UserInformationModel> buildRecord(LocationSource location);

private:
    UserInformationManager() = default;
};

} // namespace zenvoro
