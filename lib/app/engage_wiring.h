#pragma once
// The engagement pieces' collaborators, made and handed over by the app root:
// the notification page's steps (the system prompt, then the onboarding's
// next step) and where a tapped sun-shadow reminder leads.
namespace zenvoro {

class LocationManager;

struct EngageWiring {
    static void wire(LocationManager* location);
};

} // namespace zenvoro
