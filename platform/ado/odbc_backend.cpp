/*
 * Opens databases through ODBC and adapts them to the Backend and RowCursor interfaces. A checked
 * connection string first becomes a driver string: the driver is picked from those installed, and
 * each value is braced, passed plain or refused according to how that driver reads braces.
 * OdbcBackend connects with that string. Each execute allocates its own statement, binds the
 * parameters, runs it under an interruption watcher and hands any result set to an OdbcCursor,
 * which then owns the statement and must be gone before the backend disconnects. Driver messages
 * reach errors only through diagnostics, which masks the password with maskPassword. Each fetched
 * column is converted to a Variant by the ADO type that adoTypeOfOdbc gave it.
 */
#include "platform/ado/odbc_backend.h"

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/ado/ado_types.h"
#include "platform/ado/jet_date.h"
#include "platform/ado/quoting.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/ole_date.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/interruption.h"

namespace orvane::ado {
namespace {

// How often the watcher in cancelledOnInterruption wakes, while a driver call runs, to check
// whether an interruption was asked for.
constexpr std::chrono::milliseconds kInterruptionPollInterval{50};

// Substring test with both texts passed through lowerAscii; it matches driver names against the
// fragments wanted.
bool containsNoCase(const std::wstring& text, const std::wstring& part) {
  return lowerAscii(text).find(lowerAscii(part)) != std::wstring::npos;
}

// Owns one ODBC handle and frees it when it goes, so that no path (error paths included)
// leaks a handle or frees one twice. Read a handle's diagnostics while its owner still holds it.
class OdbcHandle {
 public:
  OdbcHandle() = default;
  // Allocates a handle of the type under parent; false (and an empty owner) on failure.
  bool allocate(SQLSMALLINT type, SQLHANDLE parent) {
    // Frees any handle held before, so allocating again into the same owner does not leave the old
    // handle behind.
    reset();
    SQLHANDLE handle = SQL_NULL_HANDLE;
    // On failure the owner stays empty (a null handle), and callers test that through get().
    if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &handle))) return false;
    type_ = type;
    handle_ = handle;
    return true;
  }
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;
  // The source is left holding a null handle, so only the destination frees the handle.
  OdbcHandle(OdbcHandle&& other) noexcept
      : type_(other.type_), handle_(std::exchange(other.handle_, nullptr)) {}
  OdbcHandle& operator=(OdbcHandle&& other) noexcept {
    // Self-move guard: without it, reset() would free the very handle that is about to be kept.
    if (this != &other) {
      reset();
      type_ = other.type_;
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ~OdbcHandle() { reset(); }

  SQLHANDLE get() const noexcept { return handle_; }
  SQLSMALLINT type() const noexcept { return type_; }

 private:
  void reset() noexcept {
    // The type is stored with the handle because SQLFreeHandle needs the type the handle was
    // allocated with.
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
    handle_ = SQL_NULL_HANDLE;
  }

  SQLSMALLINT type_ = SQL_HANDLE_ENV;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// A fresh ODBC 3 environment; empty when none can be made.
OdbcHandle newEnvironment() {
  OdbcHandle env;
  // The ODBC 3 behaviour is asked for before any connection is allocated under this environment.
  if (env.allocate(SQL_HANDLE_ENV, SQL_NULL_HANDLE))
    SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  return env;
}

}  // namespace

// Fetches driver names from the driver manager, first with SQL_FETCH_FIRST and then with
// SQL_FETCH_NEXT, until the call stops succeeding. The list is empty when no environment can be
// made.
std::vector<std::wstring> installedOdbcDrivers() {
  std::vector<std::wstring> names;
  const OdbcHandle env = newEnvironment();
  if (env.get() == SQL_NULL_HANDLE) return names;
  // Names come back as narrow bytes and are read as UTF-8.
  SQLCHAR name[256], attrs[1024];
  SQLSMALLINT nameLen = 0, attrsLen = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (SQL_SUCCEEDED(SQLDriversA(env.get(), direction, name, sizeof name, &nameLen, attrs, sizeof attrs, &attrsLen))) {
    names.push_back(fromUtf8(reinterpret_cast<const char*>(name)));
    direction = SQL_FETCH_NEXT;
  }
  return names;
}

namespace {

// The first of drivers whose name holds one of wanted, tried in their order; "" when none does.
std::wstring findDriver(const std::vector<std::wstring>& drivers, std::initializer_list<const wchar_t*> wanted) {
  // The wanted fragments form the outer loop, so an earlier fragment wins: with {FreeTDS, SQL
  // Server}, a FreeTDS driver is chosen over one listed before it whose name holds only "SQL
  // Server".
  for (const wchar_t* w : wanted)
    for (const auto& d : drivers)
      if (containsNoCase(d, w)) return d;
  return {};
}

// How a driver reads a value in braces. The driver manager and the MariaDB/MySQL driver take
// "{a}}b}" as a}b; FreeTDS (and so, taken as strictly, any SQL Server driver) ends the value at
// the first '}' and reads what follows as keys; of other drivers (Oracle's) it is not known.
enum class BracedValues { ClosedByLoneBrace, ClosedByFirstBrace, NotKnown };

// MariaDB/MySQL is tested first, so a name that holds both kinds of pattern counts as closed by a
// lone brace.
BracedValues bracedValuesOf(const std::wstring& driver) {
  if (containsNoCase(driver, L"MariaDB") || containsNoCase(driver, L"MySQL")) return BracedValues::ClosedByLoneBrace;
  if (containsNoCase(driver, L"FreeTDS") || containsNoCase(driver, L"SQL Server")) return BracedValues::ClosedByFirstBrace;
  return BracedValues::NotKnown;
}

// The error text names the key but never the value, which may be a password.
[[noreturn]] void refuseValue(const std::wstring& key, const std::wstring& what) {
  throw ComError(adErrProviderFailed,
                 L"The connection string is refused: the value of '" + key + L"' holds " + what, kOdbcErrorSource);
}

// "key=value;" as the driver will read it: the value in braces where needed and the driver reads
// them; a value its driver would end early, or split, is refused rather than passed on.
std::wstring pair(const std::wstring& key, const std::wstring& value, BracedValues braces) {
  switch (braces) {
    case BracedValues::ClosedByLoneBrace:
      return key + L"=" + quoteOdbcValue(value) + L";";
    case BracedValues::ClosedByFirstBrace:
      // Braced quoting cannot protect a '}' from these drivers: PWD={a}b} would be read as "a",
      // with "b}" read as further keys.
      if (value.find(L'}') != std::wstring::npos)
        refuseValue(key, L"'}', with which its ODBC driver ends the value and reads what follows as keys.");
      return key + L"=" + quoteOdbcValue(value) + L";";
    // An unknown driver gets the value without braces, so the value must read the same whether
    // that driver honours braces or quotes or not.
    case BracedValues::NotKnown:
      break;
  }
  // Only what every reading takes as the same plain value.
  if (value.find_first_of(L";{}") != std::wstring::npos ||
      (!value.empty() && (value.front() == L'"' || value.front() == L'\'' || value.front() == L' ' || value.back() == L' ')))
    refuseValue(key, L"';', '{' or '}', a quote at its start or a blank at an end, which its ODBC driver may read as "
                     L"the start of another key or otherwise than meant.");
  return key + L"=" + value + L";";
}

// The password the driver is given: the one passed to the open, else the string's own. The
// driver's messages are masked with this same value.
std::wstring passwordOf(const ConnectionString& cs, const std::wstring& password) {
  // Precedence is the open's password, then pwd, then Password. has() is tested, so a pwd present
  // but empty still wins over Password.
  return !password.empty() ? password : cs.has(L"pwd") ? cs.get(L"pwd") : cs.get(L"Password");
}

// The driver's messages about the handle's last call, the secret masked. Read them before the
// handle is freed: they go with it.
std::wstring diagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::wstring& secret) {
  // Collects every diagnostic record, from 1 up to the first call that does not succeed, joined by
  // blanks. SQLSTATE and the native code are fetched but left out of the text.
  std::wstring out;
  SQLCHAR state[8], message[1024];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  for (SQLSMALLINT i = 1; SQL_SUCCEEDED(SQLGetDiagRecA(type, handle, i, state, &native, message, sizeof message, &length)); ++i) {
    if (!out.empty()) out += L" ";
    out += fromUtf8(reinterpret_cast<const char*>(message));
  }
  // Masking is done last, so a password echoed in any record is hidden. The fixed text is used
  // when the driver gave no record.
  return maskPassword(out.empty() ? L"The ODBC driver reported a failure." : out, secret);
}

// Runs a driver's call on stmt that nothing inside our code can interrupt (a query may never end
// on its own). When this thread's work is interruptible (interruption.h), a watcher cancels the
// statement once the interruption asks for it; the failed call then ends with the
// interruption's E_ABORT instead of the driver's message.
SQLRETURN cancelledOnInterruption(SQLHSTMT stmt, const std::function<SQLRETURN()>& call) {
  // Without a scope no interruption can be asked for, so the call runs directly and no thread is
  // started.
  const InterruptionScope* scope = currentInterruptionScope();
  if (!scope) return call();
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  // The watcher waits on the condition variable with a timeout. It wakes either on done or every
  // 50 ms to check the scope, cancels at most once, and then returns.
  std::thread watcher([&] {
    std::unique_lock lock(mutex);
    while (!finished.wait_for(lock, kInterruptionPollInterval, [&] { return done; })) {
      if (scope->requested()) {
        // Calling SQLCancel from another thread asks the running statement to stop; the blocked
        // call on this thread then returns a failure.
        SQLCancel(stmt);
        return;
      }
    }
  });
  const SQLRETURN rc = call();
  {
    // done is set under the mutex before the notify, so the watcher's predicate cannot miss it and
    // the join below does not wait past the next wake.
    const std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_one();
  // Joined before returning because the watcher holds references to stmt and to locals of this
  // frame.
  watcher.join();
  // Only a failed call is turned into the interruption's error, and only if interruption was asked
  // for. A call that finished despite a late request returns its own result.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) throwIfInterruptionRequested();
  return rc;
}

// An automation date as an ODBC time stamp, to the millisecond (dates are kept to the
// millisecond everywhere). A date outside years 100..9999, or NaN, is refused.
SQL_TIMESTAMP_STRUCT odbcTimestamp(double oleDate) {
  SystemTime t;
  // The automation date is split into calendar fields; failure covers NaN and dates outside the
  // years the function accepts.
  if (!variantTimeToSystemTime(oleDate, t))
    throw ComError(DISP_E_OVERFLOW, L"A date outside the years 100 to 9999 cannot be passed to the database.",
                   kOdbcErrorSource);
  // ODBC's fraction counts nanoseconds, so milliseconds are multiplied by 1,000,000: 250 ms
  // becomes 250000000.
  return SQL_TIMESTAMP_STRUCT{static_cast<SQLSMALLINT>(t.year), static_cast<SQLUSMALLINT>(t.month),
                              static_cast<SQLUSMALLINT>(t.day), static_cast<SQLUSMALLINT>(t.hour),
                              static_cast<SQLUSMALLINT>(t.minute), static_cast<SQLUSMALLINT>(t.second),
                              static_cast<SQLUINTEGER>(t.milliseconds) * 1000000u};
}

// Reads the rows of an executed statement it owns. Column types come from describe, and each call
// to next fetches one row and reads every column with SQLGetData.
class OdbcCursor final : public RowCursor {
 public:
  // statement_ is declared before stmt_, so it is initialised first and the cached raw handle is
  // taken from the moved-in owner.
  OdbcCursor(OdbcHandle statement, std::vector<ColumnInfo> columns, std::wstring secret)
      : statement_(std::move(statement)), stmt_(statement_.get()), columns_(std::move(columns)),
        secret_(std::move(secret)) {}

  const std::vector<ColumnInfo>& columns() const override { return columns_; }

  bool next(std::vector<Variant>& row) override {
    // Checked before each fetch, so a long read of rows stops between rows once interruption is
    // asked for.
    throwIfInterruptionRequested();
    const SQLRETURN rc = SQLFetch(stmt_);
    // SQL_NO_DATA ends the rows; row keeps whatever it held before.
    if (rc == SQL_NO_DATA) return false;
    if (!SQL_SUCCEEDED(rc)) fail();
    row.resize(columns_.size());
    // Columns are read in ascending order from 1, the order that drivers restricting SQLGetData to
    // increasing columns accept.
    for (std::size_t i = 0; i < columns_.size(); ++i) row[i] = read(static_cast<SQLUSMALLINT>(i + 1), i);
    return true;
  }

 private:
  [[noreturn]] void fail() {
    throw ComError(adErrProviderFailed, diagnostics(SQL_HANDLE_STMT, stmt_, secret_), kOdbcErrorSource);
  }

  // Fetches column col as the C type suited to its ADO type and builds the Variant from it; a null
  // indicator gives Variant::null() for every type.
  Variant read(SQLUSMALLINT col, std::size_t i) {
    SQLLEN indicator = 0;
    const std::int32_t type = columns_[i].type;
    switch (type) {
      // Every integer kind is fetched as 64-bit and narrowed to the column's ADO type; a boolean
      // is any non-zero value.
      case adSmallInt: case adInteger: case adBigInt: case adBoolean: {
        SQLBIGINT v = 0;
        if (!SQL_SUCCEEDED(SQLGetData(stmt_, col, SQL_C_SBIGINT, &v, 0, &indicator))) fail();
        if (indicator == SQL_NULL_DATA) return Variant::null();
        if (type == adBoolean) return Variant::fromBool(v != 0);
        if (type == adSmallInt) return Variant(static_cast<std::int16_t>(v));
        if (type == adInteger) return Variant(static_cast<std::int32_t>(v));
        return Variant(static_cast<std::int64_t>(v));
      }
      case adSingle: case adDouble: {
        double v = 0;
        if (!SQL_SUCCEEDED(SQLGetData(stmt_, col, SQL_C_DOUBLE, &v, 0, &indicator))) fail();
        if (indicator == SQL_NULL_DATA) return Variant::null();
        return type == adSingle ? Variant(static_cast<float>(v)) : Variant(v);
      }
      case adDBDate: case adDBTime: case adDBTimeStamp: {
        SQL_TIMESTAMP_STRUCT t{};
        if (!SQL_SUCCEEDED(SQLGetData(stmt_, col, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &indicator))) fail();
        if (indicator == SQL_NULL_DATA) return Variant::null();
        // A time alone gets the automation date's day zero, 1899-12-30, so it becomes a fraction
        // of a day: 06:00 gives 0.25.
        if (type == adDBTime) t.year = 1899, t.month = 12, t.day = 30;
        if (t.year < 100) return Variant::null();  // zero dates of MySQL
        // The fraction is in nanoseconds and is added to the seconds: 12 s and 500000000 ns give
        // 12.5.
        return Variant::fromDate(civilToOleDate(t.year, t.month, t.day, t.hour, t.minute,
                                                t.second + t.fraction / 1e9));
      }
      case adBinary: case adVarBinary: case adLongVarBinary: {
        std::string bytes = readAll(col, SQL_C_BINARY, indicator);
        if (indicator == SQL_NULL_DATA) return Variant::null();
        // The bytes become a one-dimensional VT_UI1 array with one element per byte.
        SafeArray a = SafeArray::vector(static_cast<std::int64_t>(bytes.size()), VT_UI1);
        for (std::size_t k = 0; k < bytes.size(); ++k) a.data()[k] = Variant(static_cast<std::uint8_t>(bytes[k]));
        return Variant::fromArray(std::move(a));
      }
      case adNumeric: {
        std::string text = readAll(col, SQL_C_CHAR, indicator);
        if (indicator == SQL_NULL_DATA) return Variant::null();
        // Exact decimals stay exact (money amounts); what does not fit a DECIMAL is a double,
        // read as the driver writes it ('.' before the fraction) whatever LC_NUMERIC says.
        const Variant digits(fromUtf8(text));
        Variant number;
        // Conversions are tried in order: exact DECIMAL, then double, then the text itself. For
        // example, "12.34" becomes a DECIMAL, and digits beyond DECIMAL's range fall through to
        // VT_R8.
        if (SUCCEEDED(variantChangeType(number, digits, 0, VT_DECIMAL, kLocaleEnglishUS))) return number;
        if (SUCCEEDED(variantChangeType(number, digits, 0, VT_R8, kLocaleEnglishUS))) return number;
        return digits;
      }
      default: {
        // Text, GUIDs and every other type not listed above are fetched as narrow characters and
        // decoded as UTF-8.
        std::string text = readAll(col, SQL_C_CHAR, indicator);
        if (indicator == SQL_NULL_DATA) return Variant::null();
        return Variant(fromUtf8(text));
      }
    }
  }

  // Reads a long value in pieces.
  std::string readAll(SQLUSMALLINT col, SQLSMALLINT cType, SQLLEN& indicator) {
    std::string out;
    char buf[4096];
    for (;;) {
      // SQLGetData returns SQL_SUCCESS_WITH_INFO while more data remains and SQL_SUCCESS on the
      // last piece. Each piece is appended; SQL_NO_DATA on a later call also ends the loop.
      const SQLRETURN rc = SQLGetData(stmt_, col, cType, buf, sizeof buf, &indicator);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) fail();
      // A null returns at once, with indicator left at SQL_NULL_DATA for the caller to test.
      if (indicator == SQL_NULL_DATA) return {};
      // For character data the driver ends each buffer with a NUL, so a full piece holds sizeof
      // buf - 1 useful bytes. Binary pieces use the whole buffer.
      const std::size_t terminator = cType == SQL_C_CHAR ? 1 : 0;
      // indicator holds the length still remaining, or SQL_NO_TOTAL. If it is not below the buffer
      // size, the piece filled the buffer; otherwise it is this last piece's exact length. For
      // example, 5000 text bytes arrive as 4095 (indicator 5000) and then 905.
      if (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buf)) {
        out.append(buf, sizeof buf - terminator);
      } else {
        out.append(buf, static_cast<std::size_t>(indicator));
      }
      if (rc == SQL_SUCCESS) break;
    }
    return out;
  }

  OdbcHandle statement_;
  SQLHSTMT stmt_;
  std::vector<ColumnInfo> columns_;
  std::wstring secret_;
};

// One ODBC connection. Every call allocates its own statement handle, which takes the command
// timeout current at that moment.
class OdbcBackend final : public Backend {
 public:
  OdbcBackend(const std::wstring& odbcString, const std::wstring& secret, std::int32_t timeoutSeconds)
      : secret_(secret) {
    // The driver manager takes the string's length as a 16-bit count: a longer string would
    // reach the driver cut short, with whatever its end leaves out silently dropped.
    const std::size_t length = toUtf8(odbcString).size();
    if (length > kLongestOdbcConnectionString)
      throw ComError(adErrProviderFailed,
                     L"The connection string is " + std::to_wstring(length) + L" bytes long; the ODBC driver manager "
                     L"takes at most " + std::to_wstring(kLongestOdbcConnectionString) + L". It is not used.",
                     kOdbcErrorSource);
    // The environment comes before the connection, since the connection is allocated under it.
    env_ = newEnvironment();
    if (env_.get() == SQL_NULL_HANDLE)
      throw ComError(E_OUTOFMEMORY, L"The ODBC environment cannot be created.", kOdbcErrorSource);
    if (!dbc_.allocate(SQL_HANDLE_DBC, env_.get()))
      throw ComError(E_OUTOFMEMORY, L"The ODBC connection cannot be created.", kOdbcErrorSource);
    // The login and connection timeouts are set before connecting, because the login timeout
    // governs the connect itself.
    SQLSetConnectAttr(dbc_.get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
    SQLSetConnectAttr(dbc_.get(), SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
    // A UTF-8 copy that can be wiped after use, since the password is in it.
    std::string in = toUtf8(odbcString);
    SQLCHAR out[2048];
    SQLSMALLINT outLen = 0;
    // With SQL_DRIVER_NOPROMPT no dialog is shown; a string that lacks something the driver needs
    // makes the connect fail instead.
    const SQLRETURN rc = SQLDriverConnectA(dbc_.get(), nullptr, reinterpret_cast<SQLCHAR*>(in.data()),
                                           static_cast<SQLSMALLINT>(in.size()), out, sizeof out, &outLen,
                                           SQL_DRIVER_NOPROMPT);
    // Wiped before any throw, so no way out of here leaves the password in these buffers.
    std::memset(in.data(), 0, in.size());
    std::memset(out, 0, sizeof out);  // the completed string holds the password too
    // The diagnostics are read while dbc_ still holds the handle. The throw then frees the
    // connection and the environment through their owners without SQLDisconnect, because
    // connected_ is still false.
    if (!SQL_SUCCEEDED(rc))
      throw ComError(adErrProviderFailed,
                     L"The database connection failed: " + diagnostics(SQL_HANDLE_DBC, dbc_.get(), secret_),
                     kOdbcErrorSource);
    // Set only after a successful connect, so the destructor disconnects only a connection that
    // was made.
    connected_ = true;
    SQLCHAR quote[8] = {};
    SQLSMALLINT quoteLen = 0;
    // The driver's identifier quote replaces the default '"'. A blank means the driver does not
    // quote identifiers, and the default is then kept.
    if (SQL_SUCCEEDED(SQLGetInfoA(dbc_.get(), SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &quoteLen)) && quote[0] != ' ')
      quote_ = static_cast<wchar_t>(quote[0]);
  }

  // Cursors handed out hold statements of this connection: they must be gone before it.
  ~OdbcBackend() override {
    // Disconnects before the members' destructors free the connection and then the environment.
    if (connected_) SQLDisconnect(dbc_.get());
  }

  std::unique_ptr<RowCursor> execute(const std::wstring& sql, const std::vector<Variant>& params,
                                     std::int64_t* affected) override {
    OdbcHandle statement = newStatement();
    const SQLHSTMT stmt = statement.get();
    // bound must outlive the execution, because the driver reads the bound buffers only when the
    // statement runs.
    BoundParameters bound(params.size());
    const std::string text = toUtf8(sql);
    SQLCHAR* const sqlText = reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
    // Parameters need a prepared statement to bind to; without any, the text runs in a single
    // SQLExecDirect.
    if (!params.empty() && !SQL_SUCCEEDED(SQLPrepareA(stmt, sqlText, SQL_NTS))) fail(statement);
    for (std::size_t i = 0; i < params.size(); ++i) bind(statement, i, params[i].deref(), bound);
    const SQLRETURN rc = cancelledOnInterruption(stmt, [&] {
      return params.empty() ? SQLExecDirectA(stmt, sqlText, SQL_NTS) : SQLExecute(stmt);
    });
    // SQL_NO_DATA counts as success: an UPDATE or DELETE that matches no rows returns it.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) fail(statement);
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt, &count);
    // No result columns means no result set. The affected count is returned, with the driver's -1
    // (count unknown) reported as 0.
    if (count == 0) {
      SQLLEN n = 0;
      SQLRowCount(stmt, &n);
      if (affected) *affected = n < 0 ? 0 : n;
      return nullptr;
    }
    if (affected) *affected = 0;
    // The statement handle moves into the cursor, which keeps it alive from here on.
    return describe(std::move(statement), count);
  }

  std::wstring writtenOrderColumn(const std::wstring& table) override {
    // The one identity (auto-increment) column, as the driver marks it. A key says nothing of
    // the order rows were written in (a text key, a key of the stamps), so none is taken for it.
    OdbcHandle statement = newStatement();
    const SQLHSTMT stmt = statement.get();
    // WHERE 1 = 0 yields the column metadata without any rows.
    const std::string text = toUtf8(L"SELECT * FROM " + quoteIdentifier(table) + L" WHERE 1 = 0");
    SQLCHAR* const sqlText = reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
    if (!SQL_SUCCEEDED(SQLExecDirectA(stmt, sqlText, SQL_NTS))) fail(statement);
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt, &count);
    std::wstring identity;
    int identities = 0;
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
      // autoUnique stays SQL_FALSE when the attribute call fails, so such a column is skipped.
      SQLLEN autoUnique = SQL_FALSE;
      SQLColAttributeA(stmt, i, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoUnique);
      if (autoUnique != SQL_TRUE) continue;
      SQLCHAR name[512];
      SQLSMALLINT nameLength = 0;
      if (!SQL_SUCCEEDED(SQLColAttributeA(stmt, i, SQL_DESC_NAME, name, sizeof name, &nameLength, nullptr))) continue;
      identity = fromUtf8(reinterpret_cast<const char*>(name));
      ++identities;
    }
    // Exactly one identity column is required: with none, or with two or more, the result is "".
    return identities == 1 ? identity : std::wstring();
  }

  // The bool argument has no effect here; the whole table is read through execute.
  std::unique_ptr<RowCursor> openTable(const std::wstring& table, bool) override {
    return execute(L"SELECT * FROM " + quoteIdentifier(table), {}, nullptr);
  }

  std::vector<Variant> insertRow(const std::wstring& table, const std::vector<std::wstring>& names,
                                 const std::vector<Variant>& values) override {
    // Builds INSERT INTO t (a, b) VALUES (?, ?) with one marker per name. The values bind to the
    // markers in order, so values must match names one for one.
    std::wstring cols, marks;
    for (std::size_t i = 0; i < names.size(); ++i) {
      cols += (i ? L", " : L"") + quoteIdentifier(names[i]);
      marks += i ? L", ?" : L"?";
    }
    execute(L"INSERT INTO " + quoteIdentifier(table) + L" (" + cols + L") VALUES (" + marks + L")", values, nullptr);
    // The row cannot be read back in general: give the columns as written.
    const std::vector<ColumnInfo> all = tableColumns(table);
    std::vector<Variant> row(all.size(), Variant::null());
    for (std::size_t c = 0; c < all.size(); ++c)
      for (std::size_t i = 0; i < names.size(); ++i)
        if (equalsAsciiNoCase(all[c].name, names[i])) row[c] = values[i];
    return row;
  }

  void updateRow(const std::wstring&, const Variant&, const std::vector<std::wstring>&,
                 const std::vector<Variant>&) override {
    // Always throws; on this connection rows change only through SQL statements.
    throw ComError(adErrFeatureNotAvailable, L"Rows of this connection cannot be changed through a recordset.",
                   kOdbcErrorSource);
  }

  std::vector<TableInfo> tables() override {
    OdbcHandle statement = newStatement();
    // SQLTables with every pattern null lists all tables. The third and fourth columns of its
    // result (indexes 2 and 3) are the table name and its type.
    if (!SQL_SUCCEEDED(SQLTablesA(statement.get(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)))
      fail(statement);
    SQLSMALLINT count = 0;
    SQLNumResultCols(statement.get(), &count);
    auto cursor = describe(std::move(statement), count);
    std::vector<TableInfo> out;
    std::vector<Variant> row;
    while (cursor->next(row))
      if (row.size() >= 4 && row[2].vt() == VT_BSTR)
        out.push_back({row[2].bstr(), row[3].vt() == VT_BSTR ? row[3].bstr() : L"TABLE"});
    return out;
  }

  std::vector<ColumnInfo> tableColumns(const std::wstring& table) override {
    // The cursor of the empty query carries the columns as describe built them; they are copied
    // out and the cursor is then dropped.
    auto cursor = execute(L"SELECT * FROM " + quoteIdentifier(table) + L" WHERE 1 = 0", {}, nullptr);
    return cursor->columns();
  }

  void createTable(const std::wstring&, const std::vector<ColumnInfo>&) override {
    throw ComError(adErrFeatureNotAvailable, L"Tables are created through SQL on this connection.", kOdbcErrorSource);
  }

  void renameTable(const std::wstring& from, const std::wstring& to) override {
    execute(L"ALTER TABLE " + quoteIdentifier(from) + L" RENAME TO " + quoteIdentifier(to), {}, nullptr);
  }

  std::wstring quoteIdentifier(const std::wstring& name) const override {
    // The name is quoted by quoteDoubling with the driver's identifier quote, the same character
    // at both ends.
    return quoteDoubling(name, quote_, quote_);
  }

  // Negative seconds become 0, which ODBC's query timeout reads as no limit. The value applies
  // only to statements allocated afterwards.
  void setCommandTimeout(std::int32_t seconds) override { timeout_ = seconds < 0 ? 0 : seconds; }

 private:
  // Throws the driver's messages about the handle's last call (read while the handle lives).
  [[noreturn]] void fail(const OdbcHandle& handle) {
    throw ComError(adErrProviderFailed, diagnostics(handle.type(), handle.get(), secret_), kOdbcErrorSource);
  }

  OdbcHandle newStatement() {
    OdbcHandle statement;
    // When allocation fails no statement handle exists, so the connection's diagnostics are
    // reported.
    if (!statement.allocate(SQL_HANDLE_STMT, dbc_.get())) fail(dbc_);
    SQLSetStmtAttr(statement.get(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout_)), 0);
    return statement;
  }

  // Builds a ColumnInfo for each result column. The ODBC type and sign go to adoTypeOfOdbc, the
  // size is capped at 2147483647 to fit int32, and numeric columns take their precision from the
  // size (capped at 255) and their scale from digits.
  std::unique_ptr<RowCursor> describe(OdbcHandle statement, SQLSMALLINT count) {
    const SQLHSTMT stmt = statement.get();
    std::vector<ColumnInfo> columns;
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
      SQLCHAR name[512];
      SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      if (!SQL_SUCCEEDED(SQLDescribeColA(stmt, i, name, sizeof name, &nameLen, &sqlType, &size, &digits, &nullable)))
        fail(statement);
      SQLLEN isUnsigned = SQL_FALSE;
      // isUnsigned stays false when the driver cannot say, so such a column maps as signed.
      SQLColAttributeA(stmt, i, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
      ColumnInfo c;
      c.name = fromUtf8(reinterpret_cast<const char*>(name));
      c.type = adoTypeOfOdbc(sqlType, isUnsigned == SQL_TRUE);
      c.definedSize = static_cast<std::int32_t>(std::min<SQLULEN>(size, 2147483647));
      if (c.type == adNumeric) c.precision = static_cast<std::uint8_t>(std::min<SQLULEN>(size, 255)),
                               c.scale = static_cast<std::uint8_t>(digits);
      // SQL_NULLABLE_UNKNOWN counts as nullable; only SQL_NO_NULLS makes a column not nullable.
      c.nullable = nullable != SQL_NO_NULLS;
      columns.push_back(std::move(c));
    }
    return std::make_unique<OdbcCursor>(std::move(statement), std::move(columns), secret_);
  }

  // The values a statement's parameters point to, alive until the statement has run.
  struct BoundParameters {
    // One slot per parameter in each vector, sized once so the addresses stay fixed while the
    // driver holds them; only the slot of the parameter's kind is used.
    explicit BoundParameters(std::size_t n) : texts(n), ints(n), doubles(n), stamps(n), lengths(n) {}
    std::vector<std::string> texts;
    std::vector<SQLBIGINT> ints;
    std::vector<double> doubles;
    std::vector<SQL_TIMESTAMP_STRUCT> stamps;
    std::vector<SQLLEN> lengths;
  };

  void bind(const OdbcHandle& statement, std::size_t i, const Variant& v, BoundParameters& bound) {
    const SQLHSTMT stmt = statement.get();
    const auto n = static_cast<SQLUSMALLINT>(i + 1);
    SQLLEN& length = bound.lengths[i];
    SQLRETURN rc;
    switch (v.vt()) {
      case VT_EMPTY: case VT_NULL: case VT_ERROR:
        length = SQL_NULL_DATA;
        // A null is sent as a VARCHAR null with no data buffer; only the length slot, set to
        // SQL_NULL_DATA, carries it.
        rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &length);
        break;
      case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_BOOL:
        // Integers and booleans all go as 64-bit signed values; a VT_BOOL true becomes 1, not
        // automation's -1.
        bound.ints[i] = v.vt() == VT_BOOL ? (v.boolean() ? 1 : 0)
                : v.vt() == VT_I1 ? v.i1() : v.vt() == VT_I2 ? v.i2() : v.vt() == VT_I4 ? v.i4()
                : v.vt() == VT_I8 ? v.i8() : v.vt() == VT_UI1 ? v.ui1() : v.vt() == VT_UI2 ? v.ui2() : v.ui4();
        length = 0;
        rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &bound.ints[i], 0, &length);
        break;
      case VT_R4: case VT_R8: case VT_CY: case VT_UI8:
        // Currency is a fixed-point count of ten-thousandths, so scaled 123456 becomes 12.3456.
        // VT_UI8 also goes as a double, since it may exceed signed 64 bits.
        bound.doubles[i] = v.vt() == VT_R4 ? v.r4() : v.vt() == VT_R8 ? v.r8()
                   : v.vt() == VT_CY ? static_cast<double>(v.cy().scaled) / 10000.0 : static_cast<double>(v.ui8());
        length = 0;
        rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &bound.doubles[i], 0, &length);
        break;
      case VT_DATE:
        // odbcTimestamp throws for a date the database cannot take, before anything is bound for
        // this parameter.
        bound.stamps[i] = odbcTimestamp(v.date());
        length = 0;
        // "yyyy-mm-dd hh:mm:ss.fff": 23 characters, 3 digits of fractions.
        rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                              &bound.stamps[i], 0, &length);
        break;
      case VT_BSTR: {
        std::string& text = bound.texts[i];
        // Text goes as UTF-8 bytes with their exact length. The column size is at least 1, so an
        // empty string still binds.
        text = toUtf8(v.bstr());
        length = static_cast<SQLLEN>(text.size());
        rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, std::max<SQLULEN>(text.size(), 1),
                              0, text.data(), static_cast<SQLLEN>(text.size()), &length);
        break;
      }
      default:
        // Any other type, arrays and objects included, is refused before the statement runs.
        throw ComError(DISP_E_TYPEMISMATCH, L"A value of this type cannot be passed to the database.", kOdbcErrorSource);
    }
    if (!SQL_SUCCEEDED(rc)) fail(statement);
  }

  OdbcHandle env_;  // declared before the connection, so freed after it
  OdbcHandle dbc_;
  bool connected_ = false;
  std::wstring secret_;
  // The default identifier quote, kept until the driver reports its own.
  wchar_t quote_ = L'"';
  std::int32_t timeout_ = 0;
};

}  // namespace

// Maps an ODBC SQL type to an ADO type. Unsigned SMALLINT and INTEGER widen one step so every
// value fits (an unsigned 4000000000 needs adBigInt). Unknown types, GUID aside, read as wide
// text.
std::int32_t adoTypeOfOdbc(int sqlType, bool isUnsigned) {
  switch (sqlType) {
    case SQL_CHAR: return adChar;
    case SQL_VARCHAR: return adVarChar;
    case SQL_LONGVARCHAR: return adLongVarChar;
    case SQL_WCHAR: return adWChar;
    case SQL_WVARCHAR: return adVarWChar;
    case SQL_WLONGVARCHAR: return adLongVarWChar;
    case SQL_DECIMAL: case SQL_NUMERIC: return adNumeric;
    case SQL_TINYINT: return adSmallInt;  // 8-bit, signed or not, widens
    case SQL_SMALLINT: return isUnsigned ? adInteger : adSmallInt;
    case SQL_INTEGER: return isUnsigned ? adBigInt : adInteger;
    case SQL_BIGINT: return adBigInt;
    case SQL_REAL: return adSingle;
    case SQL_FLOAT: case SQL_DOUBLE: return adDouble;
    case SQL_BIT: return adBoolean;
    case SQL_TYPE_DATE: case SQL_DATE: return adDBDate;
    case SQL_TYPE_TIME: case SQL_TIME: return adDBTime;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return adDBTimeStamp;
    case SQL_GUID: return adGUID;
    case SQL_BINARY: return adBinary;
    case SQL_VARBINARY: return adVarBinary;
    case SQL_LONGVARBINARY: return adLongVarBinary;
    default: return adVarWChar;
  }
}

namespace {

// Letters, digits and '_' (any character beyond ASCII counts as a letter): what a word is
// made of, read the same in every locale.
bool isWordCharacter(wchar_t c) noexcept {
  return c > 0x7f || c == L'_' || (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

}  // namespace

// Replaces with **** each occurrence of the password that stands alone. A match is skipped when it
// runs on into a word character at either end where the password's own edge is also a word
// character. With password "abc", "pwd abc." becomes "pwd ****.", while "abcd" is left as it is.
std::wstring maskPassword(const std::wstring& text, const std::wstring& password) {
  // An empty password masks nothing; searching for it would match at every position.
  if (password.empty()) return text;
  const auto joins = [](wchar_t outside, wchar_t edge) { return isWordCharacter(outside) && isWordCharacter(edge); };
  std::wstring out;
  std::size_t copied = 0;
  for (std::size_t p = text.find(password); p != std::wstring::npos; p = text.find(password, p)) {
    const std::size_t end = p + password.size();
    // A password whose edge is a symbol, such as "!x", is masked even when a letter stands before
    // it, because joins needs word characters on both sides.
    const bool alone = (p == 0 || !joins(text[p - 1], password.front())) &&
                       (end == text.size() || !joins(text[end], password.back()));
    if (!alone) {
      // After a skipped match the search resumes one character later, so an overlapping occurrence
      // that does stand alone is still masked.
      ++p;
      continue;
    }
    out.append(text, copied, p - copied).append(L"****");
    copied = p = end;
  }
  return out.append(text, copied);
}

// Uses the drivers installed at this moment; the overload below takes the list as an argument.
std::wstring odbcConnectionString(const CheckedConnectionString& checked, const std::wstring& user,
                                  const std::wstring& password) {
  return odbcConnectionString(checked, user, password, installedOdbcDrivers());
}

std::wstring odbcConnectionString(const CheckedConnectionString& checked, const std::wstring& user,
                                  const std::wstring& password, const std::vector<std::wstring>& drivers) {
  const ConnectionString& cs = checked.pairs;
  // User precedence is the open's user, then uid, then User ID. Here an empty uid falls through to
  // User ID, unlike pwd for the password.
  const std::wstring uid = !user.empty() ? user : cs.get(L"uid").empty() ? cs.get(L"User ID") : cs.get(L"uid");
  const std::wstring pwd = passwordOf(cs, password);
  switch (checked.target) {
    case ConnectionTarget::SqlServer: {
      const std::wstring integrated = lowerAscii(cs.get(L"Integrated Security"));
      // Only these three values, after lowering, count as a request for Windows logon; any other
      // value is ignored.
      if (integrated == L"sspi" || integrated == L"true" || integrated == L"yes")
        throw ComError(adErrProviderFailed,
                       L"Integrated Security (Windows logon) is not available on this system: give the SQL "
                       L"Server connection a login and password.",
                       kOdbcErrorSource);
      // FreeTDS is preferred over any other driver whose name holds "SQL Server".
      const std::wstring driver = findDriver(drivers, {L"FreeTDS", L"SQL Server"});
      if (driver.empty())
        throw ComError(adErrProviderNotFound, L"No SQL Server ODBC driver (FreeTDS) is installed.", kOdbcErrorSource);
      std::wstring server = cs.get(L"Server");
      if (server.empty()) server = cs.get(L"Data Source");
      // A missing server or a local alias becomes the loopback address.
      if (server.empty() || server == L"(local)" || server == L".") server = L"127.0.0.1";
      // SQL Server writes a port as "host,port"; an instance ("host\\name") is found by name.
      std::wstring port = L"1433";
      // The text after the first comma is the port: "db,1500" gives server db and port 1500.
      // Without a comma the port is 1433.
      if (const std::size_t comma = server.find(L','); comma != std::wstring::npos) {
        port = server.substr(comma + 1);
        server = server.substr(0, comma);
      }
      const BracedValues braces = bracedValuesOf(driver);
      std::wstring out = L"DRIVER={" + driver + L"};" + pair(L"SERVER", server, braces);
      // A named instance (a backslash in the server) gets no PORT, so the driver looks it up by
      // name.
      if (server.find(L'\\') == std::wstring::npos) out += pair(L"PORT", port, braces);
      const std::wstring catalog = cs.get(L"Initial Catalog");
      if (!catalog.empty()) out += pair(L"DATABASE", catalog, braces);
      // UID and PWD are always written, even when empty. UTF-8 is requested because texts are
      // converted to and from UTF-8 here.
      out += pair(L"UID", uid, braces) + pair(L"PWD", pwd, braces) + L"ClientCharset=UTF-8;";
      return out;
    }
    case ConnectionTarget::Oracle: {
      const std::wstring driver = findDriver(drivers, {L"Oracle"});
      if (driver.empty())
        throw ComError(adErrProviderNotFound,
                       L"No Oracle ODBC driver is installed. Install Oracle's ODBC driver (Instant Client) "
                       L"and register it with unixODBC (odbcinst) under a name that contains \"Oracle\".",
                       kOdbcErrorSource);
      const BracedValues braces = bracedValuesOf(driver);
      // The Data Source goes to Oracle as DBQ; no other key of the string is passed on.
      return L"DRIVER={" + driver + L"};" + pair(L"DBQ", cs.get(L"Data Source"), braces) + pair(L"UID", uid, braces) +
             pair(L"PWD", pwd, braces);
    }
    case ConnectionTarget::MySql:
      break;
    default:
      throw ComError(adErrProviderNotFound, L"The connection string names no ODBC database.", kOdbcErrorSource);
  }
  // MySQL and MariaDB driver names go to the installed MariaDB (or MySQL) driver, with the
  // string's own keys, which the rules allowed.
  const std::wstring driver = findDriver(drivers, {L"MariaDB", L"MySQL"});
  if (driver.empty())
    throw ComError(adErrProviderNotFound, L"No MySQL or MariaDB ODBC driver is installed.", kOdbcErrorSource);
  const BracedValues braces = bracedValuesOf(driver);
  std::wstring out = L"DRIVER={" + driver + L"};";
  // Every other key is passed as written, in the string's order. Driver, provider and the user and
  // password keys are dropped, because DRIVER, UID and PWD are written here.
  for (const auto& [key, value] : cs.pairs()) {
    const std::wstring k = lowerAscii(key);
    if (k == L"driver" || k == L"provider" || k == L"uid" || k == L"pwd" || k == L"user id" || k == L"password")
      continue;
    std::wstring v = value;
    if (k == L"server") {
      const std::size_t colon = v.rfind(L':');
      // Only a single colon splits host and port: "db:3307" gives PORT 3307 and SERVER db, while a
      // server text with several colons passes whole.
      if (colon != std::wstring::npos && v.find(L':') == colon) {
        out += pair(L"PORT", v.substr(colon + 1), braces);
        v = v.substr(0, colon);
      }
    }
    out += pair(key, v, braces);
  }
  // UID and PWD are written when known or when the string carried that key, so an explicit empty
  // value is kept.
  if (!uid.empty() || cs.has(L"uid")) out += pair(L"UID", uid, braces);
  if (!pwd.empty() || cs.has(L"pwd")) out += pair(L"PWD", pwd, braces);
  // utf8mb4 so that four-byte characters survive, since texts travel as UTF-8.
  out += L"CHARSET=utf8mb4;";
  return out;
}

std::unique_ptr<Backend> openOdbcBackend(const CheckedConnectionString& connection, const std::wstring& user,
                                         const std::wstring& password, std::int32_t timeoutSeconds) {
  const std::wstring odbc = odbcConnectionString(connection, user, password);
  // Uses the same password precedence as the string's PWD, so messages are masked with the value
  // the driver was given.
  return std::make_unique<OdbcBackend>(odbc, passwordOf(connection.pairs, password), timeoutSeconds);
}

std::unique_ptr<Backend> openOdbcBackendAsGiven(const std::wstring& odbcString, std::int32_t timeoutSeconds) {
  // The driver string is used as given. No password is known here, so driver messages pass
  // unmasked.
  return std::make_unique<OdbcBackend>(odbcString, L"", timeoutSeconds);
}

}  // namespace orvane::ado
