// One full live tick (Available, Poll, TakeUpNext: 29 queries) against a VirtualDJ stand-in on
// 127.0.0.1, side by side with a bare libcurl loop sending the same 29 requests. The tick's
// CPU time should stay within 1.2 times the bare loop's.
//
// The stand-in is the in-process FakeVirtualDj (testing_support::HttpServer answering as the
// plug-in does: HTTP/1.0, one connection per query). CPU time is the benchmark thread's own, so
// the server's threads are not counted on either side.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "network/fake_vdj_test_support.h"
#include "network/network_watcher.h"
#include "platform/env.h"
#include "platform/http_client.h"

namespace {

constexpr int kQueriesPerTick = 29;

// Every deck loaded and automix naming more than five songs: the longest tick there is.
void fullScene(network::FakeVirtualDj& vdj) {
  vdj.setDeck(1, {true, true, "Blue Monday", "New Order"});
  vdj.setDeck(2, {true, false, "Enjoy the Silence", "Depeche Mode"});
  vdj.setDeck(3, {true, false, "Smalltown Boy", "Bronski Beat"});
  vdj.setDeck(4, {true, false, "Tainted Love", "Soft Cell"});
  vdj.setAutomix(
      true,
      {{"One", "A"}, {"Two", "B"}, {"Three", "C"}, {"Four", "D"}, {"Five", "E"}, {"Six", "F"}});
}

// The scripts of that tick, in order, as the watcher sends them.
std::vector<std::string> tickScripts(network::FakeVirtualDj& vdj, int port) {
  network::NetworkWatcher w({port}, "", platform::systemEnv());
  vdj.takeScripts();
  w.Available();
  w.Poll();
  return vdj.takeScripts();
}

void BM_LiveTick(benchmark::State& state) {
  network::FakeVirtualDj vdj;
  fullScene(vdj);
  network::NetworkWatcher w({vdj.port()}, "", platform::systemEnv());
  int64_t queries = 0;
  for (auto _ : state) {
    if (!w.Available()) {
      state.SkipWithError("get_clock failed");
      break;
    }
    platform::Result<std::optional<music::Track>> polled = w.Poll();
    benchmark::DoNotOptimize(polled);
    music::TrackList next = w.TakeUpNext();
    benchmark::DoNotOptimize(next);
    queries += static_cast<int64_t>(vdj.takeScripts().size());
  }
  if (state.iterations() > 0 && queries != state.iterations() * kQueriesPerTick) {
    state.SkipWithError("a tick did not send 29 queries");
  }
  state.SetItemsProcessed(queries);  // items: queries
}
BENCHMARK(BM_LiveTick)->Unit(benchmark::kMicrosecond)->UseRealTime();

size_t keepBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  body->append(data, size * count);
  return size * count;
}

// The same requests through one libcurl handle, with nothing around them.
void BM_BareCurlLoop(benchmark::State& state) {
  network::FakeVirtualDj vdj;
  fullScene(vdj);
  std::vector<std::string> urls;
  for (const std::string& script : tickScripts(vdj, vdj.port())) {
    urls.push_back(network::queryUrl(vdj.port(), script));
  }
  if (urls.size() != kQueriesPerTick) {
    state.SkipWithError("the tick did not send 29 queries");
    return;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* curl = curl_easy_init();
  std::string body;
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 1500L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  int64_t queries = 0;
  for (auto _ : state) {
    for (const std::string& url : urls) {
      body.clear();
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      if (curl_easy_perform(curl) != CURLE_OK) {
        state.SkipWithError("curl_easy_perform failed");
        break;
      }
      benchmark::DoNotOptimize(body);
      ++queries;
    }
    vdj.takeScripts();
  }
  curl_easy_cleanup(curl);
  state.SetItemsProcessed(queries);
}
BENCHMARK(BM_BareCurlLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same requests through platform::HttpClient alone: what the client adds to libcurl, apart
// from what the watcher adds to the client.
void BM_HttpClientLoop(benchmark::State& state) {
  network::FakeVirtualDj vdj;
  fullScene(vdj);
  std::vector<platform::HttpRequest> requests;
  for (const std::string& script : tickScripts(vdj, vdj.port())) {
    requests.push_back({"GET", network::queryUrl(vdj.port(), script), {}, std::nullopt});
  }
  platform::HttpClient client(platform::systemEnv(), std::chrono::milliseconds(1500));
  int64_t queries = 0;
  for (auto _ : state) {
    for (const platform::HttpRequest& request : requests) {
      platform::Result<platform::HttpResponse> reply = client.Do(request, 4096);
      if (reply.error()) {
        state.SkipWithError(reply.error().message().c_str());
        break;
      }
      benchmark::DoNotOptimize(reply);
      ++queries;
    }
    vdj.takeScripts();
  }
  state.SetItemsProcessed(queries);
}
BENCHMARK(BM_HttpClientLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
