#pragma once
// Registers the factories of every analyzer feature row built so far (each
// row's issue adds its registration here). The player calls it at start-up;
// tests register their own stand-ins instead.
namespace Quorvel::Perf {

void RegisterPerfAnalyzerFeatures();

}  // namespace Quorvel::Perf
