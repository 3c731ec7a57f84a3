#pragma once
// The user's records kept in the document store.
namespace zenvoro {

class UserRecords {
public:
    virtual ~UserRecords() = default;
    virtual void saveUserInformation() = 0;
};

} // namespace zenvoro
