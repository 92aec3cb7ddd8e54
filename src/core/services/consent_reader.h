#pragma once

namespace kestrevan {

// The user's telemetry consent as it stands at the moment of the call. Error reports and
// analytics ask it before everything they send.
class ConsentReader {
public:
    virtual ~ConsentReader() = default;
    virtual bool telemetryConsent() const = 0;
};

// Where the consent the user chose is kept between runs.
class StoredConsent {
public:
    virtual ~StoredConsent() = default;
    virtual bool isTelemetrySelected() const = 0;
};

} // namespace kestrevan
