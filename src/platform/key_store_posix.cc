// The key store on Linux: the Secret Service (gnome-keyring, KWallet, ...) through libsecret.
//
// Every call runs libsecret's asynchronous form on a private main context and is cancelled after
// kLimitMs. Without a session bus, or without a secret service on it, libsecret fails at once; but
// a service that holds its bus name and never answers would block each call for two D-Bus time-outs
// (about 50 s). Whatever fails or runs out of time reads as "no entry".

#include <libsecret/secret.h>

#include <string>
#include <utility>

#include "platform/key_store.h"

namespace platform {
namespace {

constexpr guint kLimitMs = 2000;
// After cancelling, libsecret hands back its result at once; should it not, give up after this.
constexpr guint kGraceMs = 1000;

const SecretSchema* schema() {
  static const SecretSchema s = [] {
    SecretSchema v{};
    v.name = "app.boothline.NowPlaying";
    v.flags = SECRET_SCHEMA_NONE;
    v.attributes[0].name = "entry";
    v.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return v;
  }();
  return &s;
}

// The state of one call, shared with libsecret's callback. When the caller has to give up before
// the callback came, the state is left behind (a few bytes, on a path that should never happen)
// rather than freed under libsecret's feet.
struct CallState {
  GAsyncResult* result = nullptr;
  bool expired = false;
  bool abandoned = false;
};

void onDone(GObject*, GAsyncResult* result, gpointer data) {
  auto* state = static_cast<CallState*>(data);
  if (state->abandoned) {
    delete state;
    return;
  }
  state->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean onExpired(gpointer data) {
  static_cast<CallState*>(data)->expired = true;
  return G_SOURCE_REMOVE;
}

// Runs one asynchronous libsecret call: `start(cancellable, callback, data)` begins it, `finish`
// reads its result. `finish` is not called when the call failed to finish in time.
template <typename Start, typename Finish>
void boundedCall(Start start, Finish finish) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  auto* state = new CallState;

  start(cancellable, &onDone, state);

  GSource* timer = g_timeout_source_new(kLimitMs);
  g_source_set_callback(timer, &onExpired, state, nullptr);
  g_source_attach(timer, context);
  bool cancelled = false;
  while (!state->result) {
    if (state->expired) {
      if (cancelled) break;  // not even the cancellation came back
      cancelled = true;
      g_cancellable_cancel(cancellable);
      g_source_destroy(timer);
      g_source_unref(timer);
      state->expired = false;
      timer = g_timeout_source_new(kGraceMs);
      g_source_set_callback(timer, &onExpired, state, nullptr);
      g_source_attach(timer, context);
    }
    g_main_context_iteration(context, TRUE);
  }
  g_source_destroy(timer);
  g_source_unref(timer);

  if (state->result) {
    finish(state->result);
    g_object_unref(state->result);
    delete state;
  } else {
    state->abandoned = true;
  }
  g_object_unref(cancellable);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

// The error of a call that ran out of time.
Error noAnswer() {
  return Error("Secret Service: no answer within " + std::to_string(kLimitMs / 1000) + " seconds");
}

// What a finished call that stores or removes comes to, freeing its failure: the failure's
// cause; no answer for one cancelled in time, or one that neither succeeded nor said why.
Error outcome(bool done, GError* failure) {
  Error error;
  if (failure && g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    error = noAnswer();
  } else if (failure) {
    error = Error(std::string("Secret Service: ") + failure->message);
  } else if (!done) {
    error = noAnswer();
  }
  if (failure) g_error_free(failure);
  return error;
}

}  // namespace

KeyStore::KeyStore(std::string entry) : entry_(std::move(entry)) {}

std::string KeyStore::Read() const {
  std::string secret;
  boundedCall(
      [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        secret_password_lookup(schema(), c, cb, data, "entry", entry_.c_str(), nullptr);
      },
      [&](GAsyncResult* result) {
        GError* error = nullptr;
        gchar* found = secret_password_lookup_finish(result, &error);
        if (error) g_error_free(error);
        if (found) {
          secret = found;
          secret_password_free(found);
        }
      });
  return secret;
}

Error KeyStore::Replace(const std::string& secret) const {
  Error error = noAnswer();
  boundedCall(
      [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, entry_.c_str(), secret.c_str(),
                              c, cb, data, "entry", entry_.c_str(), nullptr);
      },
      [&](GAsyncResult* result) {
        GError* failure = nullptr;
        const bool stored = secret_password_store_finish(result, &failure);
        error = outcome(stored, failure);
      });
  return error;
}

Error KeyStore::Remove() const {
  Error error = noAnswer();
  boundedCall(
      [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        secret_password_clear(schema(), c, cb, data, "entry", entry_.c_str(), nullptr);
      },
      [&](GAsyncResult* result) {
        GError* failure = nullptr;
        secret_password_clear_finish(result, &failure);  // false when there was none
        error = outcome(true, failure);
      });
  return error;
}

}  // namespace platform
