// The Windows side of the hardware layer, run under Wine in the cross build: the conversion of
// WMI values, the COM WMI client against the classes Wine implements, and the lookup of the
// vendor class. Qt-free, since there is no Qt for Windows here.
#include "AWCCThermal.h"
#include "ComApartment.h"
#include "ComCheck.h"
#include "ComWmiClient.h"
#include "ComWmiInstance.h"
#include "HResultText.h"
#include "StubWbem.h"
#include "VariantConversion.h"
#include "WideText.h"
#include "WmiError.h"

#include <windows.h>

#include <wbemidl.h>
#include <wrl/client.h>

#include <oleauto.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Not derived from std::exception, so main can tell a failed check from an unexpected error, and a
// handler for WmiError inside a test lets it pass through.
struct CheckFailed {
    std::string what;
};

// The do/while makes the macro a single statement, so it can stand under an `if` without braces.
// It reports by throwing, and an exception that leaves a std::thread's function ends the whole
// program; this is why the tests with threads do their checks after join().
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            throw CheckFailed{#condition " (line " + std::to_string(__LINE__) + ")"};              \
    } while (false)

// Text gets quotes so that a failure message tells the string "42" from the integer 42.
std::string describe(const WmiValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return std::to_string(*integer);
    if (const auto* text = std::get_if<std::string>(&value))
        return '"' + *text + '"';
    return "empty";
}

// Runs `body` and returns the text of the WmiError it throws; fails the check if none.
std::string wmiErrorOf(const std::function<void()>& body) {
    // Only a WmiError is turned into text. Any other exception passes through and fails the test
    // in main.
    try {
        body();
    } catch (const WmiError& error) {
        return error.what();
    }
    // Reached only when `body` returned normally.
    throw CheckFailed{"no WmiError was thrown"};
}

// Case matters here, so a caller that must ignore it changes the text's case first.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs a table of VARIANTs, mostly at the limits of their types, through the conversion. Comparing
// whole WmiValues checks the kind as well as the content: the integer 7 would not equal the text
// "7".
void variantsBecomeValues() {
    struct Row {
        const char* name;
        std::function<void(VARIANT&)> set;
        WmiValue expected;
    };
    const std::vector<Row> rows{
        {"VT_I1 -128",
         [](VARIANT& v) {
             // `vt` tells which member of the VARIANT's union is valid, so each setter writes the
             // tag and the member that belongs to it.
             v.vt = VT_I1;
             v.cVal = -128;
         },
         std::int64_t{-128}},
        {"VT_UI1 255",
         [](VARIANT& v) {
             v.vt = VT_UI1;
             v.bVal = 255;
         },
         std::int64_t{255}},
        {"VT_I2 -32768",
         [](VARIANT& v) {
             v.vt = VT_I2;
             v.iVal = -32768;
         },
         std::int64_t{-32768}},
        {"VT_UI2 65535",
         [](VARIANT& v) {
             v.vt = VT_UI2;
             v.uiVal = 65535;
         },
         std::int64_t{65535}},
        {"VT_I4 -1 (failure)",
         [](VARIANT& v) {
             v.vt = VT_I4;
             v.lVal = -1;
         },
         std::int64_t{-1}},
        {"VT_I4 47",
         [](VARIANT& v) {
             v.vt = VT_I4;
             v.lVal = 47;
         },
         std::int64_t{47}},
        {"VT_UI4 0xFFFFFFFF (failure)",
         [](VARIANT& v) {
             // The unsigned type has to widen to 4294967295 and must not become -1, which is what
             // the same 32 bits mean in the VT_I4 row.
             v.vt = VT_UI4;
             v.ulVal = 0xFFFFFFFF;
         },
         std::int64_t{4294967295}},
        {"VT_INT -7",
         [](VARIANT& v) {
             v.vt = VT_INT;
             v.intVal = -7;
         },
         std::int64_t{-7}},
        {"VT_UINT 7",
         [](VARIANT& v) {
             v.vt = VT_UINT;
             v.uintVal = 7;
         },
         std::int64_t{7}},
        {"VT_I8 min",
         [](VARIANT& v) {
             v.vt = VT_I8;
             v.llVal = INT64_MIN;
         },
         std::int64_t{INT64_MIN}},
        {"VT_UI8 max int64",
         [](VARIANT& v) {
             v.vt = VT_UI8;
             v.ullVal = INT64_MAX;
         },
         std::int64_t{INT64_MAX}},
        {"VT_UI8 beyond int64",
         [](VARIANT& v) {
             // UINT64_MAX does not fit in a signed 64-bit integer, so its decimal digits are
             // expected as text. INT64_MAX, in the row before, still fits and stays an integer.
             v.vt = VT_UI8;
             v.ullVal = UINT64_MAX;
         },
         std::string("18446744073709551615")},
        {"VT_EMPTY", [](VARIANT& v) { v.vt = VT_EMPTY; }, std::monostate{}},
        {"VT_NULL", [](VARIANT& v) { v.vt = VT_NULL; }, std::monostate{}},
        {"VT_BSTR",
         [](VARIANT& v) {
             v.vt = VT_BSTR;
             // The variant owns this BSTR until VariantClear frees it. The degree sign U+00B0
             // becomes the two UTF-8 bytes C2 B0. The expected literal is split after them,
             // because a C directly behind \xb0 would be read as one more hex digit.
             v.bstrVal = SysAllocString(L"G15 \u00b0C");
         },
         std::string("G15 \xc2\xb0"
                     "C")},
        {"VT_BOOL",
         [](VARIANT& v) {
             v.vt = VT_BOOL;
             // VARIANT_TRUE is -1, not 1. A boolean is expected as the text "True" and not as a
             // number.
             v.boolVal = VARIANT_TRUE;
         },
         std::string("True")},
    };
    for (const Row& row : rows) {
        VARIANT variant;
        // Gives the setter a variant in a defined, empty state.
        VariantInit(&variant);
        row.set(variant);
        const WmiValue value = wmiValueFromVariant(variant);
        // Cleared before the comparison, because the throw below would skip it and leak the BSTR.
        // `value` holds its own string, so it stays valid.
        VariantClear(&variant);
        if (value != row.expected)
            throw CheckFailed{std::string(row.name) + ": got " + describe(value) + ", expected " +
                              describe(row.expected)};
    }
}

void hresultsAreNamed() {
    // The literal does not fit in a signed 32-bit long; the cast gives the negative number that a
    // failing HRESULT is.
    CHECK(hresultText(static_cast<long>(0x80041002)) == "0x80041002 WBEM_E_NOT_FOUND");
    CHECK(hresultText(static_cast<long>(0x8004100E)) == "0x8004100E WBEM_E_INVALID_NAMESPACE");
    // A code without a known name gives the number alone, with no trailing space.
    CHECK(hresultText(static_cast<long>(0x80049999)) == "0x80049999");
}

void missingNamespaceIsAClassLookupFailure() {
    ComWmiClient client;
    const std::string text =
        wmiErrorOf([&client] { client.getClass("root\\NoSuchNamespace", "Win32_Process"); });
    // The check stops at "0x", so it fixes the step that failed and the namespace, but not which
    // error code came back.
    CHECK(contains(text, "ConnectServer(root\\NoSuchNamespace) failed: 0x"));
}

void missingVendorClassIsNamed() {
    ComWmiClient client;
    const std::string text =
        wmiErrorOf([&client] { client.getClass("root\\WMI", "AWCCWmiMethodFunction"); });
    // Here the namespace can be opened and only the class is absent, so the message must come from
    // GetObject. The whole text is compared, code and name included.
    CHECK(text == "GetObject(AWCCWmiMethodFunction) failed: 0x80041002 WBEM_E_NOT_FOUND");
}

void facadeReportsTheMissingVendorClass() {
    ComWmiClient client;
    try {
        AWCCThermal thermal(client);
    } catch (const NoAWCCWMIClass&) {
        // The exception is the pass. One of another type is not caught here and reaches main as a
        // failure.
        return;
    }
    throw CheckFailed{"AWCCThermal was built without the vendor class"};
}

void firstInstanceOfAPresentClass() {
    ComWmiClient client;
    const std::unique_ptr<WmiClass> system =
        client.getClass("root\\CIMV2", "Win32_OperatingSystem");
    // Checked before the pointer is used: a null dereference would end the whole run instead of
    // failing this one test.
    CHECK(system != nullptr);
    CHECK(system->firstInstance() != nullptr);
}

void invokesAMethodAndReadsItsOutputsInOrder() {
    ComWmiClient client;
    // The WmiClass is a temporary that dies at the end of this statement, so the instance has to
    // work without it.
    const std::unique_ptr<WmiInstance> process =
        client.getClass("root\\CIMV2", "Win32_Process")->firstInstance();
    CHECK(process != nullptr);
    CHECK(process->hasMethod("GetOwner"));
    // An unknown method is an ordinary "no" here, not an exception; invoking one, as further down,
    // does throw.
    CHECK(!process->hasMethod("Thermal_Information"));

    // GetOwner([out] string User, [out] string Domain), returning a uint32.
    const std::vector<WmiValue> outputs = process->invoke("GetOwner", 0);

    // Two out-parameters plus the return value, which comes last. The size is checked first
    // because the indices below rely on it.
    CHECK(outputs.size() == 3);
    CHECK(std::holds_alternative<std::string>(outputs[0]));
    CHECK(!std::get<std::string>(outputs[0]).empty());
    CHECK(std::holds_alternative<std::string>(outputs[1]));
    // The uint32 return value arrives as a 64-bit integer, and 0 means success.
    CHECK(outputs[2] == WmiValue(std::int64_t{0}));
    const std::string text = wmiErrorOf([&process] { process->invoke("Thermal_Control", 1); });
    CHECK(contains(text, "no such method"));
}

// StdRegProv.EnumKey(hDefKey, sSubKeyName) lists the subkeys of a registry hive: the answer
// shows that the integer arrived whole, in the first in-parameter, with the second left empty.
void theIntegerReachesTheFirstInParameter() {
    ComWmiClient client;
    const std::unique_ptr<WmiInstance> registry =
        client.getClass("root\\default", "StdRegProv")->firstInstance();
    CHECK(registry != nullptr);
    // HKEY_LOCAL_MACHINE itself is a macro of the Windows headers, hence the suffix. The value has
    // its top bit set, so a conversion that mishandled the sign would show up here.
    constexpr std::uint32_t HKEY_LOCAL_MACHINE_ID = 0x80000002;
    // Differs from the real hive only in its lowest digit, so the two calls can differ only if the
    // whole number gets through.
    constexpr std::uint32_t NO_SUCH_HIVE = 0x80000009;

    const std::vector<WmiValue> machine = registry->invoke("EnumKey", HKEY_LOCAL_MACHINE_ID);
    const std::vector<WmiValue> nowhere = registry->invoke("EnumKey", NO_SUCH_HIVE);

    // Both answers are printed before any check, so the log still shows them when a check fails.
    std::cout << "  EnumKey(HKEY_LOCAL_MACHINE):";
    for (const WmiValue& value : machine)
        std::cout << ' ' << describe(value);
    std::cout << "\n  EnumKey(0x80000009):";
    for (const WmiValue& value : nowhere)
        std::cout << ' ' << describe(value);
    std::cout << std::endl;
    // back() and front() on an empty vector are undefined, so the sizes come first.
    CHECK(machine.size() == 2 && nowhere.size() == 2);
    CHECK(machine.back() == WmiValue(std::int64_t{0}));
    CHECK(std::holds_alternative<std::string>(machine.front()));
    std::string names = std::get<std::string>(machine.front());
    // Registry key names ignore case, so the list is raised to upper case and the search also
    // finds a key spelled "Software".
    std::transform(names.begin(), names.end(), names.begin(), ::toupper);
    CHECK(contains(names, "SOFTWARE"));
    CHECK(std::holds_alternative<std::int64_t>(nowhere.back()));
    // A non-zero code for the absent hive proves that the success above depended on the number
    // passed in.
    CHECK(nowhere.back() != WmiValue(std::int64_t{0}));
}

// The program reaches the vendor's class on one thread and calls it from others (the reading
// cycle's, and a new one for each call that the firmware left hanging), which never entered COM:
// all of them share the multithreaded apartment, which outlives the thread that made the objects.
void anInstanceMadeOnOneThreadServesOthers() {
    // Declared outside both threads so that the instance survives the first. Each thread is joined
    // before the next step, which makes the captured references valid and orders the accesses
    // without a lock.
    std::unique_ptr<WmiInstance> registry;
    // The client is destroyed when this function ends, so the instance must live on without its
    // client and its thread.
    std::thread([&registry] {
        ComWmiClient client;
        registry = client.getClass("root\\default", "StdRegProv")->firstInstance();
    }).join();
    CHECK(registry != nullptr);

    std::vector<WmiValue> machine;
    // This thread makes no COM call of its own before invoke, just like the program's worker
    // threads.
    std::thread([&registry, &machine] {
        machine = registry->invoke("EnumKey", 0x80000002);
    }).join();
    CHECK(machine.size() == 2);
    CHECK(machine.back() == WmiValue(std::int64_t{0}));
}

// A thread in a single-threaded apartment (the window's) would make objects that no other thread
// may call: it is refused at once.
void aSingleThreadedApartmentIsRefused() {
    std::string refusal;
    // An apartment belongs to a thread, so a thread of its own keeps the single-threaded one away
    // from the main thread, where the other tests run.
    std::thread([&refusal] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The client is a temporary, gone before CoUninitialize. The error becomes text on this
        // thread, because an exception could not cross join().
        refusal = wmiErrorOf([] { ComWmiClient().getClass("root\\default", "StdRegProv"); });
        CoUninitialize();
    }).join();
    CHECK(contains(refusal, "single-threaded COM apartment"));
}

// Wine's Win32_Process: its services, its class and one instance, for the stubs to stand beside.
struct ProcessClass {
    // Each step needs the interface obtained by the one before, and CoCreateInstance needs the
    // apartment entered first. The objects come straight from COM, not through ComWmiClient,
    // because the tests need the raw interfaces to swap one of them for a stub.
    ProcessClass() {
        enterComApartment();
        Microsoft::WRL::ComPtr<IWbemLocator> locator;
        comCheck(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWbemLocator,
                                  reinterpret_cast<void**>(locator.GetAddressOf())),
                 "CoCreateInstance");
        // The temporary BSTR lives until the end of the full expression, and so through the call.
        // Null user and password mean the current user.
        comCheck(locator->ConnectServer(makeBstr("root\\CIMV2").get(), nullptr, nullptr, nullptr, 0,
                                        nullptr, nullptr, services.GetAddressOf()),
                 "ConnectServer");
        comCheck(services->GetObject(makeBstr("Win32_Process").get(), 0, nullptr,
                                     classObject.GetAddressOf(), nullptr),
                 "GetObject");
        Microsoft::WRL::ComPtr<IEnumWbemClassObject> instances;
        comCheck(services->CreateInstanceEnum(makeBstr("Win32_Process").get(),
                                              WBEM_FLAG_FORWARD_ONLY, nullptr,
                                              instances.GetAddressOf()),
                 "CreateInstanceEnum");
        ULONG count = 0;
        comCheck(instances->Next(WBEM_INFINITE, 1, instance.GetAddressOf(), &count), "Next");
        // Next can return fewer objects than asked for with a success code, so only the count
        // shows that an instance really came.
        CHECK(count == 1);
    }
    // Tests pass these on as raw pointers, so the ProcessClass has to be declared before the stubs
    // and instances that use it, and is then destroyed after them.
    Microsoft::WRL::ComPtr<IWbemServices> services;
    Microsoft::WRL::ComPtr<IWbemClassObject> classObject;
    Microsoft::WRL::ComPtr<IWbemClassObject> instance;
};

// A provider that fails for a moment costs the method until it answers again, not until a
// restart; the class's own word that there is no such method is kept.
void getMethodIsAskedAgainUnlessTheMethodDoesNotExist() {
    const ProcessClass process;
    // One transport failure, then the real class, which does have GetOwner.
    FlakyClassObject passing(process.classObject.Get(),
                             static_cast<HRESULT>(WBEM_E_TRANSPORT_FAILURE), 1);
    ComWmiInstance flaky(process.services.Get(), &passing, process.instance.Get());
    // Only the first lookup fails here as well. If the client asked a second time, the real class
    // would say yes and the checks below would notice.
    FlakyClassObject absent(process.classObject.Get(), static_cast<HRESULT>(WBEM_E_NOT_FOUND), 1);
    ComWmiInstance lacking(process.services.Get(), &absent, process.instance.Get());

    CHECK(!flaky.hasMethod("GetOwner"));
    CHECK(flaky.hasMethod("GetOwner"));
    CHECK(flaky.hasMethod("GetOwner"));
    // Three questions, two lookups: the first failed, the second found the method, and the third
    // was answered from memory.
    CHECK(passing.getMethodCalls == 2);
    CHECK(!lacking.hasMethod("GetOwner"));
    CHECK(!lacking.hasMethod("GetOwner"));
    // Two questions, one lookup: "not found" is remembered as final.
    CHECK(absent.getMethodCalls == 1);
}

void execMethodWithoutOutParametersIsAFailure() {
    const ProcessClass process;
    SilentServices silent;
    // Only the services are replaced. The class and the instance are real, so GetOwner is found
    // and the call gets as far as ExecMethod.
    ComWmiInstance instance(&silent, process.classObject.Get(), process.instance.Get());

    const std::string text = wmiErrorOf([&instance] { instance.invoke("GetOwner", 0); });

    CHECK(contains(text, "ExecMethod(GetOwner) failed: it gave no out-parameters"));
}

// A class without instances cannot be produced under Wine; a scripted client stands in.
void classWithoutInstanceCannotBeInstantiated() {
    struct EmptyClass : WmiClass {
        std::unique_ptr<WmiInstance> firstInstance() override { return nullptr; }
    };
    struct Client : WmiClient {
        // Whatever names are asked for, a class is returned and not null, so the constructor gets
        // past the class lookup and fails on the missing instance.
        std::unique_ptr<WmiClass> getClass(const std::string&, const std::string&) override {
            return std::make_unique<EmptyClass>();
        }
    } client;
    std::ostringstream captured;
    // `captured` takes over std::cout's output, so it must outlive the redirection.
    std::streambuf* const previous = std::cout.rdbuf(captured.rdbuf());
    bool thrown = false;
    try {
        AWCCThermal thermal(client);
    } catch (const CannotInstAWCCWMI&) {
        thrown = true;
    }
    // Restored before the checks: a CHECK that threw first would leave std::cout writing to a
    // destroyed buffer.
    std::cout.rdbuf(previous);
    CHECK(thrown);
    CHECK(captured.str() == "No instance of AWCCWmiMethodFunction exists\n");
}

} // namespace

// Runs the tests in table order and catches exceptions around each one, so a failure does not keep
// the later tests from running. A new test has to be added to this table by hand, or it is never
// called.
int main() {
    const std::vector<std::pair<const char*, void (*)()>> tests{
        {"variantsBecomeValues", variantsBecomeValues},
        {"hresultsAreNamed", hresultsAreNamed},
        {"missingNamespaceIsAClassLookupFailure", missingNamespaceIsAClassLookupFailure},
        {"missingVendorClassIsNamed", missingVendorClassIsNamed},
        {"facadeReportsTheMissingVendorClass", facadeReportsTheMissingVendorClass},
        {"firstInstanceOfAPresentClass", firstInstanceOfAPresentClass},
        {"invokesAMethodAndReadsItsOutputsInOrder", invokesAMethodAndReadsItsOutputsInOrder},
        {"theIntegerReachesTheFirstInParameter", theIntegerReachesTheFirstInParameter},
        {"classWithoutInstanceCannotBeInstantiated", classWithoutInstanceCannotBeInstantiated},
        {"anInstanceMadeOnOneThreadServesOthers", anInstanceMadeOnOneThreadServesOthers},
        {"aSingleThreadedApartmentIsRefused", aSingleThreadedApartmentIsRefused},
        {"getMethodIsAskedAgainUnlessTheMethodDoesNotExist",
         getMethodIsAskedAgainUnlessTheMethodDoesNotExist},
        {"execMethodWithoutOutParametersIsAFailure", execMethodWithoutOutParametersIsAFailure},
    };
    int failed = 0;
    for (const auto& [name, test] : tests) {
        try {
            test();
            std::cout << "PASS   : " << name << std::endl;
        } catch (const CheckFailed& failure) {
            ++failed;
            std::cout << "FAIL!  : " << name << ": " << failure.what << std::endl;
        } catch (const std::exception& error) {
            // Covers errors that no check foresaw, such as std::bad_alloc; they count as a failure
            // of this test only.
            ++failed;
            std::cout << "FAIL!  : " << name << ": unexpected " << error.what() << std::endl;
        }
    }
    // Each test adds at most one to `failed`, so the unsigned subtraction cannot wrap: 13 tests
    // with 2 failures give 11 passed.
    std::cout << tests.size() - failed << " passed, " << failed << " failed" << std::endl;
    // The exit code says only whether anything failed, not how much.
    return failed == 0 ? 0 : 1;
}
