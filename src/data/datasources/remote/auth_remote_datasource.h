#pragma once

namespace kestrevan {

// The remote sign-in datasource. The account subsystem fills in the sign-in calls; start-up only
// constructs it for the session restore.
class AuthRemoteDatasourceImpl {
public:
    AuthRemoteDatasourceImpl() = default;
};

} // namespace kestrevan
